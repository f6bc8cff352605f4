// werkzeug numbers: the numbers a data file holds, read the way the game
// reads them, one per line, then the error that stopped the reading.

#include <cstdio>
#include <memory>
#include <string>

#include "media/display/screen.h"
#include "media/files/extended_long_double.h"
#include "media/files/numeric_file.h"
#include "media/service_error.h"
#include "tools/werkzeug/command.h"
#include "tools/werkzeug/input_file.h"

namespace {

enum class Store { Int16, Single, Extended };

std::string shown(media::Extended value, Store store) {
    switch (store) {
        case Store::Int16: return std::to_string(media::toInteger16(value));
        case Store::Single: return media::numberText(media::toSingle(value));
        case Store::Extended: break;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.21Lg", media::toLongDouble(value));
    return text;
}

// Reads until the first error; 62 (the end of the numbers) is a normal end.
// Only a regular file of a data file's size is read: the numbers of a device
// or a pipe might never end.
int listNumbers(const std::string& name, Store store) {
    if (const auto problem = werkzeug::dataFileProblem(".", name)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), problem->c_str());
        return 1;
    }
    constexpr media::FileNumber kFile = 1;
    media::NumericFiles files(".");
    int number = 0;
    try {
        files.openInput(name, kFile);
        for (;;) std::printf("%s\n", shown(files.inputNumber(kFile), store).c_str());
    } catch (const media::ServiceError& e) {
        number = e.number;
    }
    try {
        files.closeFile(kFile);
    } catch (const media::ServiceError&) {
        // The error that stopped the reading is the one to report.
    }
    std::printf("error %d\n", number);
    return number == media::kInputPastEnd ? 0 : number;
}

werkzeug::RegisterCommand reg([](CLI::App& app, int& exitCode) {
    auto* sub = app.add_subcommand("numbers",
                                   "List the numbers of a data file as the game reads them, then the error "
                                   "that stopped the reading (exit 0 for the end of the file, else the error)");
    auto name = std::make_shared<std::string>();
    auto as = std::make_shared<std::string>("int16");
    sub->add_option("NAME", *name, "File in the current directory, found without regard to case")->required();
    sub->add_option("--as", *as,
                    "Store each value as int16 (default), single (shown as the screen shows it) "
                    "or extended (unconverted, 21 significant digits)")
        ->check(CLI::IsMember({"int16", "single", "extended"}));
    sub->callback([&exitCode, name, as] {
        Store store = *as == "single" ? Store::Single : *as == "extended" ? Store::Extended : Store::Int16;
        exitCode = listNumbers(*name, store);
    });
});

}  // namespace
