/*
 * Turns an image of packed 0xRRGGBB pixels into a PNG file and back through libpng. Both
 * directions follow one path: open the file, create libpng's two structures, run the small bool
 * steps in order, and turn a false step into a thrown runtime_error. The steps exist because
 * libpng leaves by longjmp, while the public functions own vectors and strings that must be
 * destroyed normally. An ErrorText on the caller's stack carries the message from onError to the
 * throw.
 */
#include "tools/export/png_io.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tools::exporting {
namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Runs its action once, when the scope is left by whatever way; libpng's
// structures are freed by one call that takes both of them.
template <typename Action>
class OnExit {
public:
    explicit OnExit(Action action) : action_(std::move(action)) {}
    ~OnExit() { action_(); }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;
    OnExit(OnExit&&) = delete;
    OnExit& operator=(OnExit&&) = delete;

private:
    Action action_;
};

File openFile(const std::filesystem::path& path, const char* mode) {
    File file(std::fopen(path.c_str(), mode));
    // errno still describes the fopen here, so the reason reaches the caller's message.
    if (!file) throw std::runtime_error(path.string() + ": cannot open: " + std::strerror(errno));
    return file;
}

// libpng reports errors by longjmp to the last setjmp. Each step below that
// calls into libpng sets its own jump point and holds only trivial locals,
// so the jump skips no destructor; the message waits here for the throw.
struct ErrorText {
    char text[256] = "";
};

// libpng requires that an error handler not return. The message is copied before the jump because
// libpng may have built it in a stack buffer that the jump discards; snprintf cuts it to 255
// characters and its terminator.
[[noreturn]] void onError(png_structp png, png_const_charp message) {
    auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
    std::snprintf(error->text, sizeof error->text, "%s", message);
    std::longjmp(png_jmpbuf(png), 1);
}

// Passing a null handler instead would make libpng print its warnings to stderr.
void onWarning(png_structp, png_const_charp) {}

bool startWriting(png_structp png, png_infop info, FILE* file, int width, int height) {
    // setjmp gives 0 when it is called and 1 when onError jumps back here, so false means that
    // error.text has been filled.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    return true;
}

bool writeRow(png_structp png, png_bytep row) {
    // A jump point dies with the function that set it. Once startWriting has returned, jumping to
    // its point would be undefined, so the point is set anew for each row.
    if (setjmp(png_jmpbuf(png))) return false;
    png_write_row(png, row);
    return true;
}

bool finishWriting(png_structp png) {
    if (setjmp(png_jmpbuf(png))) return false;
    // No info structure is passed, so no text or time chunks follow the pixels, just the end
    // chunk.
    png_write_end(png, nullptr);
    return true;
}

// Whatever the file holds is read as 8-bit RGB: palettes and grey expanded,
// 16-bit channels stripped, alpha dropped.
bool startReading(png_structp png, png_infop info, FILE* file) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    // readPng has already taken the 8 signature bytes from the stream; without this call libpng
    // would look for them again and fail.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    // Expanding also turns a transparency chunk into an alpha channel, which the strip below then
    // removes.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    // This must be asked for before png_read_update_info settles the row layout. png_read_image
    // then runs the passes of an interlaced file itself.
    png_set_interlace_handling(png);
    // From here on png_get_rowbytes describes the converted rows, not those stored in the file;
    // readPng's format check relies on that.
    png_read_update_info(png, info);
    return true;
}

bool readRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    // Reading on to the end chunk makes a file that is cut off after its pixels fail too.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

void writePng(const std::filesystem::path& path, const media::RgbImage& image) {
    const std::string name = path.string();
    // Checked before the file is opened, since mode "wb" empties an existing file at once. The
    // exact pixel count also keeps the row pointer in the loop below inside the vector.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
        throw std::runtime_error(name + ": image has no pixels or the wrong number of them");
    }
    File file = openFile(path, "wb");
    ErrorText error;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Set up before the null check so that a png without an info is still freed by the throw.
    // Being declared after file and error, it runs before either goes away, while libpng's
    // pointers to them are still valid.
    const OnExit freeStructs([&] { png_destroy_write_struct(&png, &info); });
    if (!info) throw std::runtime_error(name + ": out of memory");

    // Captures by reference, so it reads the text as it stands when a step has failed, not as it
    // is now.
    auto fail = [&] { return std::runtime_error(name + ": " + error.text); };
    if (!startWriting(png, info, file.get(), image.width, image.height)) throw fail();
    std::vector<png_byte> row(static_cast<size_t>(image.width) * 3);
    for (int y = 0; y < image.height; ++y) {
        const uint32_t* in = &image.pixels[static_cast<size_t>(y) * image.width];
        for (size_t x = 0; x < static_cast<size_t>(image.width); ++x) {
            // Each cast keeps the low 8 bits: 0x123456 gives 0x12, then 0x1234 cut to 0x34, then
            // 0x56. Bits above the lowest 24 are dropped.
            row[3 * x] = static_cast<png_byte>(in[x] >> 16);
            row[3 * x + 1] = static_cast<png_byte>(in[x] >> 8);
            row[3 * x + 2] = static_cast<png_byte>(in[x]);
        }
        if (!writeRow(png, row.data())) throw fail();
    }
    if (!finishWriting(png)) throw fail();
    // FileCloser ignores what fclose returns, so buffered bytes are pushed out here, where a full
    // disk can still be reported.
    if (std::fflush(file.get()) != 0 || std::ferror(file.get())) throw std::runtime_error(name + ": write failed");
}

media::RgbImage readPng(const std::filesystem::path& path, PngSizeLimit limit) {
    const std::string name = path.string();
    File file = openFile(path, "rb");
    png_byte signature[8];
    // A file shorter than 8 bytes fails the first test, so png_sig_cmp never sees an unfilled
    // array.
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        throw std::runtime_error(name + ": not a PNG file");
    }
    ErrorText error;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const OnExit freeStructs([&] { png_destroy_read_struct(&png, &info, nullptr); });
    if (!info) throw std::runtime_error(name + ": out of memory");

    auto fail = [&] { return std::runtime_error(name + ": " + error.text); };
    if (!startReading(png, info, file.get())) throw fail();
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Memory below grows with the size the header claims: 4096 x 4096 takes 48 MiB for the bytes
    // and 64 MiB more for the pixels.
    if (width > static_cast<png_uint_32>(limit.width) || height > static_cast<png_uint_32>(limit.height)) {
        throw std::runtime_error(name + ": " + std::to_string(width) + " x " + std::to_string(height) +
                                 " pixels is larger than " + std::to_string(limit.width) + " x " +
                                 std::to_string(limit.height));
    }
    media::RgbImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    const size_t rowBytes = static_cast<size_t>(image.width) * 3;
    // libpng writes its own row length through each row pointer, so any other length would not
    // match the spacing of the rows in data.
    if (png_get_rowbytes(png, info) != rowBytes) throw std::runtime_error(name + ": unexpected pixel format");
    std::vector<png_byte> data(rowBytes * image.height);
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    // The rows lie end to end in one block: with a width of 2, rowBytes is 6 and row 1 starts at
    // byte 6. data must not be resized once these pointers are taken.
    for (int y = 0; y < image.height; ++y) rows[y] = &data[y * rowBytes];
    if (!readRows(png, rows.data())) throw fail();

    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        // The reverse of the packing in writePng: bytes 0x12, 0x34, 0x56 become 0x123456, with the
        // top byte 0.
        image.pixels[i] =
            static_cast<uint32_t>(data[3 * i]) << 16 | static_cast<uint32_t>(data[3 * i + 1]) << 8 | data[3 * i + 2];
    }
    return image;
}

}  // namespace tools::exporting
