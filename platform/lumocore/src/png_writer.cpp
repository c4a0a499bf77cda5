/*
 * Encodes an 8-bit RGBA image as PNG with libpng and passes the finished bytes to
 * writeFileReplacing. libpng delivers its output through appendBytes, which gathers it in a
 * vector, and reports errors by jumping back to the setjmp in writePng.
 */
#include <png.h>

#include <vector>

#include "lumocore/file_output.h"
#include "lumocore/framebuffer.h"

namespace LumoUtils {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void noFlush(png_structp) {}

}  // namespace

// The image is encoded in memory first, so that the file is written in one piece that either
// replaces the old one whole or leaves it.
bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string* error) {
    auto fail = [&](const std::string& message) {
        if (error)
            *error = message;
        return false;
    };
    // Converting width first keeps the product out of int, which 30000 * 30000 * 4 = 3.6 billion
    // would overflow.
    if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * height * 4)
        return fail("the image has no pixels or its size does not match its data");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return fail("libpng could not start");
    png_infop info = png_create_info_struct(png);
    std::vector<std::uint8_t> bytes;
    // An error in the libpng calls below comes back here with a non-zero value. The vector is
    // declared above this point, so it is still alive then and is freed on return.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return fail("encoding \"" + path + "\" failed");
    }
    png_set_write_fn(png, &bytes, appendBytes, noFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgba.data() + std::size_t(y) * width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return writeFileReplacing(path, bytes.data(), bytes.size(), error);
}

}  // namespace LumoUtils
