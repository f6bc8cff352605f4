// werkzeug picture: show a picture file as PNG, make a picture file from a PNG.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/display/image_block.h"
#include "media/display/palette.h"
#include "media/display/render.h"
#include "media/files/numeric_file.h"
#include "media/service_error.h"
#include "tools/export/png_io.h"
#include "tools/files/replace_file.h"
#include "tools/werkzeug/command.h"
#include "tools/werkzeug/input_file.h"

namespace {

// No picture is larger than the screen it is drawn on.
constexpr tools::exporting::PngSizeLimit kLargestPicture{640, 480};

std::string largerThanScreen(int64_t width, int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels is larger than " +
           std::to_string(kLargestPicture.width) + " x " + std::to_string(kLargestPicture.height);
}

// A block whose header claims more than the screen; its integers are never
// read, nor memory taken for them.
struct PictureTooLarge : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct PictureFile {
    std::filesystem::path dir;
    std::string name;
};

// NAME may carry a directory; the file itself is opened the way the game
// opens it, by its bare name in that directory.
PictureFile pictureFile(const std::string& given) {
    const std::filesystem::path path(given);
    const auto parent = path.parent_path();
    return {parent.empty() ? std::filesystem::path(".") : parent, path.filename().string()};
}

// Only the block is read, as the game reads it: the width, the height and
// the integers they call for, so whatever follows is never looked at.
std::vector<int16_t> readPictureBlock(const PictureFile& file) {
    media::NumericFiles files(file.dir);
    constexpr media::FileNumber kFile = 1;
    files.openInput(file.name, kFile);
    std::vector<int16_t> values;
    auto next = [&] { values.push_back(media::toInteger16(files.inputNumber(kFile))); };
    next();
    next();
    // A block of no size cannot be put.
    if (values[0] < 1 || values[1] < 1) throw media::ServiceError(media::kIllegalFunctionCall);
    if (values[0] > kLargestPicture.width || values[1] > kLargestPicture.height) {
        throw PictureTooLarge(largerThanScreen(values[0], values[1]));
    }
    const size_t size = media::imageBlockSize(values[0], values[1]);
    values.reserve(size);
    while (values.size() < size) next();
    files.closeFile(kFile);
    return values;
}

// --count pads a block with zeros; no picture file the game reads holds
// more integers than the block of a whole screen.
size_t largestCount() { return media::imageBlockSize(kLargestPicture.width, kLargestPicture.height); }

uint32_t paletteRgb(int index) {
    const media::Rgb& c = media::kPalette[static_cast<size_t>(index)];
    return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

std::optional<uint8_t> paletteIndex(uint32_t rgb) {
    for (int i = 0; i < 16; ++i) {
        if (paletteRgb(i) == rgb) return static_cast<uint8_t>(i);
    }
    return std::nullopt;
}

int runShow(const std::string& name, const std::string& out) {
    const PictureFile file = pictureFile(name);
    if (const auto problem = werkzeug::dataFileProblem(file.dir, file.name)) {
        std::cerr << name << ": " << *problem << "\n";
        return 1;
    }
    std::vector<int16_t> values;
    try {
        // A file that ends before its block does is short of input, as the
        // game would find when reading it.
        values = readPictureBlock(file);
    } catch (const media::ServiceError& e) {
        std::cout << "error " << e.number << "\n";
        return e.number;
    } catch (const PictureTooLarge& e) {
        std::cerr << name << ": " << e.what() << "\n";
        return 1;
    }
    const std::vector<uint8_t> indices = media::decodeImageBlock(values);
    media::RgbImage image{values[0], values[1], {}};
    image.pixels.reserve(indices.size());
    for (const uint8_t index : indices) image.pixels.push_back(paletteRgb(index));
    try {
        tools::exporting::writePng(out, image);
    } catch (const std::runtime_error& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}

// One number per line with CR LF, the way the picture files are laid out.
std::string pictureFileText(const std::vector<int16_t>& values) {
    std::string text;
    text.reserve(values.size() * 7);
    for (const int16_t v : values) {
        text += std::to_string(v);
        text += "\r\n";
    }
    return text;
}

int runMake(const std::string& in, const std::string& name, std::optional<size_t> count) {
    if (count && *count > largestCount()) {
        std::cerr << "--count " << *count << " is more than " << largestCount()
                  << ", the integers of a picture of the whole screen\n";
        return 1;
    }
    // libpng reads only as far as the image, but a device or a pipe would
    // block it, or never end.
    if (const auto problem = werkzeug::inputFileProblem(in, werkzeug::kLargestDataFile)) {
        std::cerr << in << ": " << *problem << "\n";
        return 1;
    }
    media::RgbImage image;
    try {
        image = tools::exporting::readPng(in, kLargestPicture);
    } catch (const std::runtime_error& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::vector<uint8_t> indices(image.pixels.size());
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const auto index = paletteIndex(image.pixels[i]);
        if (!index) {
            char colour[8];
            std::snprintf(colour, sizeof colour, "%06X", image.pixels[i]);
            std::cerr << in << ": pixel (" << i % image.width << ", " << i / image.width << ") has colour #" << colour
                      << ", which is not one of the 16 palette colours\n";
            return 1;
        }
        indices[i] = *index;
    }
    std::vector<int16_t> values = media::encodeImageBlock(image.width, image.height, indices);
    if (count) {
        if (values.size() > *count) {
            std::cerr << in << ": the block takes " << values.size() << " integers, more than --count " << *count
                      << "\n";
            return 1;
        }
        values.resize(*count, 0);
    }
    std::string error;
    if (!tools::files::writeFileReplacing(name, pictureFileText(values), error)) {
        std::cerr << name << ": " << error << "\n";
        return 1;
    }
    return 0;
}

struct PictureOptions {
    std::string showName, showOut;
    std::string makeIn, makeName;
    size_t count = 0;
};

werkzeug::RegisterCommand reg([](CLI::App& app, int& exitCode) {
    auto opt = std::make_shared<PictureOptions>();
    auto* sub = app.add_subcommand("picture", "Show picture files as PNG and make them from PNG");
    sub->require_subcommand(1);

    auto* show = sub->add_subcommand("show", "Write a picture file's image block as a PNG of its size");
    show->add_option("NAME", opt->showName, "Picture file (a directory part is allowed)")->required();
    show->add_option("OUT", opt->showOut, "PNG file to write")->required();
    show->callback([&exitCode, opt] { exitCode = runShow(opt->showName, opt->showOut); });

    auto* make = sub->add_subcommand("make", "Write the picture file for a PNG in the 16 palette colours");
    make->add_option("IN", opt->makeIn, "PNG file")->required();
    make->add_option("NAME", opt->makeName, "Picture file to write")->required();
    auto* countOption =
        make->add_option("--count", opt->count, "Pad the file with 0 to this many integers (default: the block)");
    make->callback([&exitCode, opt, countOption] {
        std::optional<size_t> count;
        if (countOption->count() > 0) count = opt->count;
        exitCode = runMake(opt->makeIn, opt->makeName, count);
    });
});

}  // namespace
