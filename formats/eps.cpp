// The colour EPS writers.
#include "formats/eps.h"

#include "engine/color_types.h"
#include "formats/byte_io.h"
#include "formats/format_codes.h"
#include "platform/dos_files.h"

#include <memory>
#include <new>

namespace {

// Writes a picture as PostScript text in three parts: the prolog from eps_prolog, one line of hex
// digits per file row, and a closing showpage. write_eps turns palette indices into colours and
// adds black margins, while write_buffer_eps lets put_buffer_rgb_rows drive the same steps on the
// board's rows. Both refuse a row that is too wide before anything is written, and both carry a
// result code along, so the first failure ends the output.
constexpr char hex_digits[] = "0123456789abcdef";

void append_line(std::string& text, const std::string& line)
{
    text += line;
    text += "\r\n";
}

// Writes one data line of the RGB bytes.
int write_data_line(int handle, const std::uint8_t* rgb, std::size_t count, std::string& line)
{
    // Two digits per byte plus CR LF: 2 pixels are 6 bytes and give 14 characters. The callers
    // pass the same string for every row, so its storage is reused.
    line.resize(2 * count + 2);
    for (std::size_t i = 0; i < count; ++i) {
        line[2 * i] = hex_digits[rgb[i] >> 4];
        line[2 * i + 1] = hex_digits[rgb[i] & 15];
    }
    line[2 * count] = '\r';
    line[2 * count + 1] = '\n';
    return dos_write_exact(handle, line.data(), line.size()) ? result_ok : result_io_error;
}

int write_text(int handle, const std::string& text)
{
    return dos_write_exact(handle, text.data(), text.size()) ? result_ok : result_io_error;
}

// The product is taken in 64 bits so that a huge width cannot overflow and seem to fit. A width of
// 21845 gives 65535 and passes; 21846 does not.
bool fits_postscript_string(int width) { return 3 * static_cast<std::int64_t>(width) <= postscript_string_limit; }

} // namespace

std::string eps_prolog(int width, int height, bool captured)
{
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    std::string text;
    append_line(text, "%!PS-Adobe-2.0 EPSF-1.2");
    append_line(text, "%%Creator: NUVEK(tm) Version 1.40");
    append_line(text, captured ? "%%Title: NUVEK(tm) Captured Image" : "%%Title: NUVEK(tm) Processed Image");
    append_line(text, "%%Bounding Box 0 0 " + w + " " + h);
    // The standard spelling, so that interpreters and page-layout programs
    // place the picture.
    append_line(text, "%%BoundingBox: 0 0 " + w + " " + h);
    append_line(text, "%%EndComments");
    append_line(text, "%%EndProlog");
    append_line(text, "/imagewidth " + w + " def");
    append_line(text, "/imageheight " + h + " def");
    append_line(text, "/scalewidth " + w + " def");
    append_line(text, "/scaleheight " + h + " def");
    append_line(text, "/rgbstr " + std::to_string(3 * width) + " string def");
    append_line(text, "/loadimage {");
    append_line(text, "gsave");
    append_line(text, "imagewidth imageheight 8");
    // The negative height flips the picture: its rows run down from the top while PostScript's y
    // axis runs up, so the first data line lands at the top.
    append_line(text, "[imagewidth 0 0 imageheight neg 0 imageheight]");
    // Each call fills rgbstr, one picture row, from the file text that follows the call of
    // loadimage, so the data lines must come directly after the prolog. readhexstring skips the CR
    // LF between them.
    append_line(text, "{currentfile rgbstr readhexstring pop}");
    append_line(text, "false 3");
    append_line(text, "colorimage");
    append_line(text, "grestore");
    append_line(text, "} def");
    append_line(text, "scalewidth scaleheight scale");
    append_line(text, "loadimage");
    return text;
}

int write_eps(int handle, SaveGeometry& geometry)
{
    const int width = geometry.file_width;
    if (!fits_postscript_string(width))
        return result_not_supported;
    const std::size_t rgb_bytes = 3 * static_cast<std::size_t>(width);
    // allocate_buffer zeroes its memory, so this row is black. The same holds for the margin
    // pixels of rgb to the left and right of the area, which the row loop never touches.
    auto blank = allocate_buffer(rgb_bytes);
    auto indices = allocate_buffer(static_cast<std::size_t>(geometry.image_width) + 10);
    auto rgb = allocate_buffer(rgb_bytes + 10);
    if (!blank || !indices || !rgb)
        return result_out_of_memory;
    std::string line;
    int result = write_text(handle, eps_prolog(width, geometry.file_height, false));
    for (int r = 0; result == result_ok && r < geometry.pad_top; ++r)
        result = write_data_line(handle, blank.get(), rgb_bytes, line);
    std::uint8_t* area = rgb.get() + 3 * static_cast<std::size_t>(geometry.pad_left);
    for (int r = 0; result == result_ok && r < geometry.image_height; ++r) {
        result = fetch_save_row(geometry, r, indices.get());
        if (result != result_ok)
            break;
        for (int i = 0; i < geometry.image_width; ++i) {
            const RgbTriple& color = current_palette[indices[i]];
            area[3 * i] = color.red;
            area[3 * i + 1] = color.green;
            area[3 * i + 2] = color.blue;
        }
        result = write_data_line(handle, rgb.get(), rgb_bytes, line);
    }
    for (int r = 0; result == result_ok && r < geometry.pad_bottom; ++r)
        result = write_data_line(handle, blank.get(), rgb_bytes, line);
    if (result == result_ok)
        result = write_text(handle, "showpage\r\n");
    return result;
}

int write_buffer_eps(int handle, BufferImage& board)
{
    const int width = board.buffer_width();
    if (!fits_postscript_string(width))
        return result_not_supported;
    const std::size_t rgb_bytes = 3 * static_cast<std::size_t>(width);
    std::string line;
    int result = put_buffer_rgb_rows(
        board, [&] { return write_text(handle, eps_prolog(width, board.buffer_height(), true)); },
        [&](const std::uint8_t* rgb) { return write_data_line(handle, rgb, rgb_bytes, line); });
    if (result == result_ok)
        result = write_text(handle, "showpage\r\n");
    return result;
}
