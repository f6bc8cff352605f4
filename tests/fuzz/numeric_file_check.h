#pragma once
// Random bytes as a numeric text file, read to the end: every read gives a
// number or error 62, the reads end, both conversions round as they should,
// and the same bytes behind a run of leading blanks (which shifts every
// read-ahead boundary) read exactly the same.

#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <string>

#include "media/files/extended_long_double.h"
#include "media/files/numeric_file.h"
#include "media/service_error.h"
#include "tests/fuzz/fuzz_check.h"

namespace fuzzcheck {

namespace numeric {

inline const std::filesystem::path& scratchDir() {
    static const ScratchDir dir("qr-fuzz-numbers-");
    return dir.path();
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    require(static_cast<bool>(out), [&] { return "cannot write " + path.string(); });
}

struct Read {
    media::Extended value;
    int error = 0;
};

inline Read readOne(media::NumericFiles& files, media::FileNumber n) {
    try {
        return {files.inputNumber(n), 0};
    } catch (const media::ServiceError& e) {
        return {{}, e.number};
    }
}

inline std::string show(media::Extended x) { return std::to_string(static_cast<double>(media::toLongDouble(x))); }

// Ties go to the even neighbour under the default rounding mode.
// The machine's long double holds every extended value exactly and is the
// reference here.
inline void checkToInteger16(media::Extended x) {
    const long double v = media::toLongDouble(x);
    const long double rounded = std::nearbyintl(v);
    const bool fits = rounded >= -32768.0L && rounded <= 32767.0L;
    try {
        const int16_t got = media::toInteger16(x);
        require(fits,
                [&] { return "toInteger16(" + show(x) + ") gave " + std::to_string(got) + " instead of error 6"; });
        require(static_cast<long double>(got) == rounded,
                [&] { return "toInteger16(" + show(x) + ") gave " + std::to_string(got); });
    } catch (const media::ServiceError& e) {
        require(!fits && e.number == 6,
                [&] { return "toInteger16(" + show(x) + ") raised " + std::to_string(e.number); });
    }
}

inline void checkToSingle(media::Extended x) {
    const long double v = media::toLongDouble(x);
    // The smallest magnitude that rounds past the largest single.
    const long double overflow = std::ldexp(2.0L - std::ldexp(1.0L, -24), 127);
    const bool fits = std::fabs(v) < overflow;
    try {
        const float got = media::toSingle(x);
        require(fits, [&] { return "toSingle(" + show(x) + ") gave a value instead of error 6"; });
        require(got == static_cast<float>(v), [&] { return "toSingle(" + show(x) + ") gave " + std::to_string(got); });
    } catch (const media::ServiceError& e) {
        require(!fits && e.number == 6, [&] { return "toSingle(" + show(x) + ") raised " + std::to_string(e.number); });
    }
}

}  // namespace numeric

inline void checkNumericFile(const uint8_t* data, size_t size) {
    using namespace numeric;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t blanks = 1 + (size > 0 ? data[0] % 160 : 0);
    const std::filesystem::path& dir = scratchDir();
    writeFile(dir / "zahlen", bytes);
    writeFile(dir / "verschoben", std::string(blanks, ' ') + bytes);

    media::NumericFiles files(dir);
    // Opened under another case, too: names match without regard to it.
    files.openInput("zahlen", 1);
    files.openInput("VERSCHOBEN", 2);
    size_t numbers = 0;
    for (;;) {
        const Read a = readOne(files, 1);
        const Read b = readOne(files, 2);
        require(a.error == 0 || a.error == 62, [&] { return "inputNumber raised " + std::to_string(a.error); });
        require(a.error == b.error,
                [&] { return "leading blanks changed the outcome of read " + std::to_string(numbers); });
        if (a.error != 0) break;
        require(!std::isnan(media::toLongDouble(a.value)),
                [&] { return "read " + std::to_string(numbers) + " gave NaN"; });
        require(a.value == b.value, [&] {
            return "leading blanks changed read " + std::to_string(numbers) + ": " + show(a.value) + " against " +
                   show(b.value);
        });
        checkToInteger16(a.value);
        checkToSingle(a.value);
        // Each number takes at least one byte.
        require(++numbers <= size, "more numbers than bytes");
    }
    // Reading stays at the end.
    require(readOne(files, 1).error == 62, "a second read at the end did not raise 62");
    files.closeFile(1);
    files.closeFile(2);
    files.closeFile(1);
    require(readOne(files, 1).error == 52, "reading a closed file number did not raise 52");
}

}  // namespace fuzzcheck
