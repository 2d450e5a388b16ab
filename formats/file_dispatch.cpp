// Type codes to readers and writers.
#include "formats/file_dispatch.h"

#include "formats/eps.h"
#include "formats/format_codes.h"
#include "formats/gif.h"
#include "formats/photo.h"
#include "formats/pcx.h"
#include "formats/pic.h"
#include "formats/png.h"
#include "formats/targa.h"
#include "formats/tiff.h"
#include "formats/tiff_library.h"
#include "formats/vmg.h"
#include "platform/dos_files.h"

// Turns the codes of the file-type lists into calls of the format readers and writers, and wraps
// saves and loads in their file handling. A save creates the file, runs the writer for the code on
// its handle, then closes or discards it. A load runs the reader for the code and, when that
// succeeds, load_source_rows.
int write_save_image(int code, int handle, SaveGeometry& geometry)
{
    // The size fields of GIF, PIC, VMG, PCX and TARGA hold 16 bits, and the
    // TIFF reader takes no side beyond 65535: one check for every writer, on
    // the file size after rotation, before anything is written.
    if (!save_size_fits_file(geometry))
        return result_not_supported;
    switch (code) {
    case save_pcx: return write_pcx(handle, geometry);
    case save_tiff: return write_tiff(handle, geometry);
    case save_tiff_rgb: return write_tiff_rgb(handle, geometry);
    case save_gif: return write_gif(handle, geometry);
    case save_pic: return write_pic(handle, geometry);
    case save_vmg: return write_vmg(handle, geometry);
    case save_eps: return write_eps(handle, geometry);
    case save_png: return write_png(handle, geometry);
    default: break;
    }
    if (code < save_cmap_targa || code > save_targa32_compressed)
        return result_not_supported;
    // Codes 6 to 13: Cmap, 16, 24, 32 bits, each plain then compressed.
    static constexpr int kinds[] = {ColorMapped, Targa16, Targa24, Targa32};
    // Code 11 gives k = 5: 5 / 2 picks kinds[2], Targa24, and the odd k asks for compression.
    int k = code - save_cmap_targa;
    return write_targa(handle, geometry, kinds[k / 2], k % 2 == 1);
}

int write_save_buffer(int code, int handle, BufferImage& board)
{
    if (code == buffer_tiff_rgb)
        return write_buffer_tiff_rgb(handle, board);
    if (code == buffer_eps)
        return write_buffer_eps(handle, board);
    if (code == buffer_png)
        return write_buffer_png(handle, board);
    if (code < buffer_targa16 || code > buffer_targa32_compressed)
        return result_not_supported;
    int k = code - buffer_targa16;
    // There is no table of kinds here, so Targa16, Targa24 and Targa32 must stay consecutive
    // values in that order: k = 3 gives Targa16 + 1, compressed.
    return write_buffer_targa(handle, board, Targa16 + k / 2, k % 2 == 1);
}

int read_load_image(int code, SourceImage& image, std::string_view path)
{
    switch (code) {
    case load_tga:
    case load_pix:
    case load_win: return read_targa_header(image, path);
    case load_tiff_rgb: {
        // The described reader first; what it refuses for its layout, libtiff reads.
        const int result = read_tiff_rgb_header(image, path);
        // Only result_unsupported_type leads to the second reader; another failure, such as a read
        // error, is returned as it is.
        return result == result_unsupported_type ? read_tiff_library_header(image, path) : result;
    }
    case load_png: return read_png_header(image, path);
    case load_jpeg: return read_jpeg_header(image, path);
    default: return result_unknown_load_type;
    }
}

int read_load_palette(int code, std::string_view path, int display_colors, Palette& palette)
{
    switch (code) {
    case palette_pcx: return read_pcx_palette(path, display_colors == 16 ? 4 : 1, palette);
    case palette_tiff: return read_tiff_file_palette(path, display_colors, palette);
    case palette_gif: return read_gif_palette(path, display_colors, palette);
    case palette_pic: return read_pic_palette(path, display_colors, palette);
    case palette_png: return read_png_palette(path, display_colors, palette);
    default: return result_not_supported;
    }
}

namespace {

// Once the file is created, each path ends its handle exactly once, through dos_discard when the
// writer fails or dos_close when it succeeds, so a writer must not close it. The result of
// dos_close counts too: a save whose writer succeeded still fails if the file cannot be completed.
template <typename Write>
int save_through_replacing_file(std::string_view path, Write write)
{
    int handle = dos_create_replacing(path);
    if (handle < 0)
        return result_cannot_open;
    int result = write(handle);
    if (result != result_ok) {
        dos_discard(handle);
        return result;
    }
    return dos_close(handle) < 0 ? result_io_error : result_ok;
}

} // namespace

// An unknown code or an oversized picture is refused inside the writer, after the file has been
// created, so it leaves through dos_discard like a write error.
int save_image_file(std::string_view path, int code, SaveGeometry& geometry)
{
    return save_through_replacing_file(path, [&](int handle) { return write_save_image(code, handle, geometry); });
}

int save_buffer_file(std::string_view path, int code, BufferImage& board)
{
    return save_through_replacing_file(path, [&](int handle) { return write_save_buffer(code, handle, board); });
}

int load_image_file(std::string_view path, int code, SourceImage& image, const SourceLoadSettings& settings,
                    StatusSink& status)
{
    if (int result = read_load_image(code, image, path); result != result_ok)
        return result;
    // A failure here comes after the reader has succeeded, so the promise that a failed reader
    // leaves image as it was does not cover it.
    return load_source_rows(image, settings, status);
}
