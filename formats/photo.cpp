// PNG and JPEG photographs through libpng and libjpeg-turbo. Both libraries
// report a damaged file by a long jump back to the routine that set it up, so
// every routine that calls them keeps its C++ objects outside the jump: the
// buffers are made before the jump point and only their contents change.
#include "formats/photo.h"

#include "formats/byte_source.h"
#include "formats/format_codes.h"
#include "formats/png_quiet.h"
#include "formats/tiff_client.h"
#include "platform/dos_files.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

// The row store holds rows of up to 16-bit widths and heights.
constexpr std::uint32_t photo_max_side = 65535;
// libjpeg's own working memory (a progressive picture keeps all its
// coefficients) beyond which a file is refused instead of exhausting memory.
constexpr long jpeg_max_working_bytes = 1L << 30;


void set_photo_header(SourceImage& image, std::uint32_t width, std::uint32_t height)
{
    image.header = TargaHeader{};
    image.header.image_type = targa_true_color;
    image.header.width = static_cast<std::uint16_t>(width);
    image.header.height = static_cast<std::uint16_t>(height);
    image.header.pixel_depth = 24;
    image.header.descriptor = 0x20;
    image.depth_code = 1;
    image.bytes_per_pixel = 3;
    image.top_down = 1;
}

// ---- PNG ----

struct PngReading {
    int handle = -1;
};

void png_read_from_handle(png_structp png, png_bytep data, std::size_t length)
{
    auto* reading = static_cast<PngReading*>(png_get_io_ptr(png));
    if (!dos_read_exact(reading->handle, data, length))
        png_error(png, "the file ends early");
}

png_structp png_start(PngReading& reading)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
    if (png) {
        png_set_read_fn(png, &reading, png_read_from_handle);
        // The header reader refuses a side above photo_max_side itself, as a
        // picture of a kind not read; libpng would call it damaged.
        png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    }
    return png;
}

// Every PNG comes out as 8-bit RGBA: palettes and small grey levels
// expanded, grey made RGB, 16-bit channels rounded, an alpha of 255 added
// where the file has none.
void png_to_rgba(png_structp png)
{
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
}

// RGBA over black into the TARGA order blue, green, red.
void compose_over_black(const std::uint8_t* rgba, std::uint8_t* bgr, std::int32_t width)
{
    for (std::int32_t x = 0; x < width; ++x, rgba += 4, bgr += 3) {
        const unsigned alpha = rgba[3];
        for (int c = 0; c < 3; ++c)
            bgr[2 - c] = static_cast<std::uint8_t>((rgba[c] * alpha + 127) / 255);
    }
}

// The part of the PNG decode inside the jump point: only plain locals.
int read_png_rows(SourceImage& image, std::uint8_t* line, VmStore& gathered, const DecodeProgress& progress)
{
    const std::int32_t width = image.width();
    const std::int32_t height = image.height();
    PngReading reading{image.file};
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Changed after the jump point, so kept in memory.
    volatile int result = result_invalid_image;
    const bool started = dos_seek(image.file, 0, DosSeek::from_start) == 0 && (png = png_start(reading)) != nullptr
        && (info = png_create_info_struct(png)) != nullptr;
    if (!started) {
        // The result stays result_invalid_image.
    } else if (setjmp(png_jmpbuf(png)) != 0) {
        result = result_invalid_image;
    } else {
        png_read_info(png, info);
        png_to_rgba(png);
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        result = result_ok;
        if (png_get_image_width(png, info) != static_cast<png_uint_32>(width)
            || png_get_image_height(png, info) != static_cast<png_uint_32>(height)
            || png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4)
            result = result_invalid_image;
        for (int pass = 0; result == result_ok && pass < passes; ++pass) {
            for (std::int32_t row = 0; result == result_ok && row < height; ++row) {
                if (image.photo_interlaced) {
                    // Later passes add to the row the earlier ones stored.
                    if (pass != 0 && vm_read_row(gathered, row) == nullptr) {
                        result = result_io_error;
                        break;
                    }
                    png_read_row(png, gathered.row_buffer, nullptr);
                    if (vm_put_row(gathered, row) != 0)
                        result = result_io_error;
                } else {
                    png_read_row(png, line, nullptr);
                    compose_over_black(line, image.pixels.row_buffer, width);
                    if (vm_put_row(image.pixels, row) != 0)
                        result = result_io_error;
                }
                // An interlaced picture reads every row once a pass.
                if (progress && row % 42 == 41)
                    progress(static_cast<int>((std::int64_t{pass} * height + row + 1) * 100 / (std::int64_t{passes} * height)));
            }
        }
    }
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    return result;
}

int decode_png(SourceImage& image, int use_ems, char swap_drive, const DecodeProgress& progress)
{
    const std::int32_t width = image.width();
    const std::int32_t height = image.height();
    std::vector<std::uint8_t> line(static_cast<std::size_t>(width) * 4);
    // An interlaced picture is gathered whole before it can be composed.
    VmStore gathered;
    if (image.photo_interlaced
        && vm_create(gathered, width * 4, height, use_ems, swap_drive, vm_reserve_images) != 0)
        return result_out_of_memory;
    int result = read_png_rows(image, line.data(), gathered, progress);
    for (std::int32_t row = 0; result == result_ok && image.photo_interlaced && row < height; ++row) {
        const std::uint8_t* rgba = vm_read_row(gathered, row);
        if (rgba == nullptr) {
            result = result_io_error;
            break;
        }
        compose_over_black(rgba, image.pixels.row_buffer, width);
        if (vm_put_row(image.pixels, row) != 0)
            result = result_io_error;
    }
    vm_release(gathered);
    return result;
}

// ---- JPEG ----

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpeg_quiet_exit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}
void jpeg_quiet_message(j_common_ptr, int) {}

constexpr std::size_t jpeg_buffer_bytes = 65536;

// Compressed data read from the DOS handle. When the file ends, an end
// marker is handed to the library (so it stops) and `ended` tells that the
// picture was cut.
struct JpegFileSource {
    jpeg_source_mgr manager;
    int handle;
    bool ended;
    JOCTET buffer[jpeg_buffer_bytes];
};

void jpeg_source_start(j_decompress_ptr) {}
void jpeg_source_end(j_decompress_ptr) {}

boolean jpeg_source_fill(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<JpegFileSource*>(info->src);
    std::int64_t got = dos_read(source->handle, source->buffer, jpeg_buffer_bytes);
    if (got <= 0) {
        source->ended = true;
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        got = 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = static_cast<std::size_t>(got);
    return TRUE;
}

void jpeg_source_skip(j_decompress_ptr info, long count)
{
    auto* source = reinterpret_cast<JpegFileSource*>(info->src);
    while (count > 0 && static_cast<std::size_t>(count) > source->manager.bytes_in_buffer) {
        count -= static_cast<long>(source->manager.bytes_in_buffer);
        jpeg_source_fill(info);
        if (source->ended)
            return;
    }
    if (count > 0) {
        source->manager.next_input_byte += count;
        source->manager.bytes_in_buffer -= static_cast<std::size_t>(count);
    }
}

void jpeg_source_attach(jpeg_decompress_struct& info, JpegFileSource& source, int handle)
{
    source.handle = handle;
    source.ended = false;
    source.manager.next_input_byte = nullptr;
    source.manager.bytes_in_buffer = 0;
    source.manager.init_source = jpeg_source_start;
    source.manager.fill_input_buffer = jpeg_source_fill;
    source.manager.skip_input_data = jpeg_source_skip;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = jpeg_source_end;
    info.src = &source.manager;
}

// The state of one JPEG reading, kept off the stack for its 64 KiB buffer.
struct JpegReading {
    jpeg_decompress_struct info;
    JpegErrors errors;
    JpegFileSource source;
};

void jpeg_begin(JpegReading& reading, int handle)
{
    reading.info.err = jpeg_std_error(&reading.errors.manager);
    reading.errors.manager.error_exit = jpeg_quiet_exit;
    reading.errors.manager.emit_message = jpeg_quiet_message;
    jpeg_create_decompress(&reading.info);
    reading.info.mem->max_memory_to_use = jpeg_max_working_bytes;
    jpeg_source_attach(reading.info, reading.source, handle);
}

bool jpeg_color_is_read(J_COLOR_SPACE space) { return space != JCS_CMYK && space != JCS_YCCK; }

int jpeg_dimensions(int handle, std::uint32_t& width, std::uint32_t& height)
{
    auto reading = std::make_unique<JpegReading>();
    JpegReading& r = *reading;
    // Changed after the jump point, so kept in memory.
    volatile int result = result_invalid_image;
    jpeg_begin(r, handle);
    if (setjmp(r.errors.jump) == 0) {
        jpeg_read_header(&r.info, TRUE);
        width = r.info.image_width;
        height = r.info.image_height;
        result = jpeg_color_is_read(r.info.jpeg_color_space) ? result_ok : result_unsupported_type;
    }
    jpeg_destroy_decompress(&r.info);
    return result;
}

int decode_jpeg(SourceImage& image, const DecodeProgress& progress)
{
    if (dos_seek(image.file, 0, DosSeek::from_start) != 0)
        return result_io_error;
    auto reading = std::make_unique<JpegReading>();
    JpegReading& r = *reading;
    // Changed after the jump point, so kept in memory.
    volatile int result = result_invalid_image;
    jpeg_begin(r, image.file);
    if (setjmp(r.errors.jump) != 0) {
        result = result_invalid_image;
    } else {
        jpeg_read_header(&r.info, TRUE);
        r.info.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&r.info);
        result = result_ok;
        if (r.info.output_width != static_cast<JDIMENSION>(image.width())
            || r.info.output_height != static_cast<JDIMENSION>(image.height()) || r.info.output_components != 3)
            result = result_invalid_image;
        while (result == result_ok && r.info.output_scanline < r.info.output_height) {
            const auto row = static_cast<std::int32_t>(r.info.output_scanline);
            JSAMPROW target = image.pixels.row_buffer;
            if (jpeg_read_scanlines(&r.info, &target, 1) != 1 || r.source.ended)
                result = result_invalid_image;
            else if (vm_put_row(image.pixels, row) != 0)
                result = result_io_error;
            if (progress && row % 42 == 41)
                progress(static_cast<int>(std::int64_t{row + 1} * 100 / image.height()));
        }
        if (result == result_ok)
            jpeg_finish_decompress(&r.info);
    }
    jpeg_destroy_decompress(&r.info);
    return result;
}

// ---- TIFF beyond the described subset ----

int tiff_dimensions(int handle, std::uint32_t& width, std::uint32_t& height, bool&)
{
    // What libtiff cannot open either stays refused as the described reader
    // refused it.
    DosFileSource source(handle);
    const TiffSourceFile file(source);
    TIFF* tiff = file.get();
    if (tiff == nullptr)
        return result_unsupported_type;
    std::uint16_t photometric = 0;
    std::uint16_t samples = 0;
    char message[1024];
    int result = result_ok;
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) != 1)
        result = result_invalid_image;
    else if (TIFFGetFieldDefaulted(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1
             || (photometric != PHOTOMETRIC_RGB && photometric != PHOTOMETRIC_YCBCR)
             || TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples) != 1 || samples < 3
             || TIFFRGBAImageOK(tiff, message) != 1)
        result = result_unsupported_type;
    return result;
}

constexpr std::int32_t tiff_band_rows = 64;

// A band of rows (width x rows pixels, top row first) into the row store.
int put_tiff_band(SourceImage& image, const std::uint32_t* band, std::int32_t top, std::int32_t rows)
{
    const std::int32_t width = image.width();
    for (std::int32_t r = 0; r < rows; ++r) {
        const std::uint32_t* pixel = band + static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
        std::uint8_t* out = image.pixels.row_buffer;
        for (std::int32_t x = 0; x < width; ++x, out += 3) {
            out[0] = static_cast<std::uint8_t>(TIFFGetB(pixel[x]));
            out[1] = static_cast<std::uint8_t>(TIFFGetG(pixel[x]));
            out[2] = static_cast<std::uint8_t>(TIFFGetR(pixel[x]));
        }
        if (vm_put_row(image.pixels, top + r) != 0)
            return result_io_error;
    }
    return result_ok;
}

// Strips are read in bands of rows through the library's RGBA reader.
int decode_tiff_strips(TIFF* tiff, SourceImage& image, const DecodeProgress& progress)
{
    const std::int32_t width = image.width();
    const std::int32_t height = image.height();
    std::vector<std::uint32_t> band(static_cast<std::size_t>(width) * tiff_band_rows);
    TIFFRGBAImage reader;
    char message[1024];
    // Stop at the first damaged strip rather than showing what follows as good.
    if (TIFFRGBAImageBegin(&reader, tiff, 1, message) != 1)
        return result_invalid_image;
    reader.req_orientation = ORIENTATION_TOPLEFT;
    int result = result_ok;
    for (std::int32_t top = 0; result == result_ok && top < height; top += tiff_band_rows) {
        const std::int32_t rows = std::min(tiff_band_rows, height - top);
        reader.row_offset = top;
        reader.col_offset = 0;
        if (TIFFRGBAImageGet(&reader, band.data(), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(rows))
            != 1)
            result = result_invalid_image;
        else
            result = put_tiff_band(image, band.data(), top, rows);
        if (progress)
            progress(static_cast<int>(std::int64_t{top + rows} * 100 / height));
    }
    TIFFRGBAImageEnd(&reader);
    return result;
}

// Tiles are read one row of tiles at a time.
int decode_tiff_tiles(TIFF* tiff, SourceImage& image, std::vector<std::uint8_t>& raw_tile,
                      const DecodeProgress& progress)
{
    const std::int32_t width = image.width();
    const std::int32_t height = image.height();
    std::uint32_t tile_width = 0;
    std::uint32_t tile_height = 0;
    if (!tiff_tile_size(tiff, tile_width, tile_height))
        return result_unsupported_type;
    // The raw buffer libtiff allocates for itself is rounded up to 1024
    // bytes, and its RGBA tile reader refuses an uncompressed tile when that
    // buffer is not the tile's exact size (a plane of 16 x 16 pixels): such
    // tiles are read into a buffer of one tile's bytes handed to the library.
    std::uint16_t compression = COMPRESSION_NONE;
    const tmsize_t tile_bytes = TIFFTileSize(tiff);
    if (TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression) == 1 && compression == COMPRESSION_NONE
        && tile_bytes > 0 && static_cast<std::uint64_t>(tile_bytes) <= std::uint64_t{tile_width} * tile_height * 8) {
        raw_tile.resize(static_cast<std::size_t>(tile_bytes));
        TIFFReadBufferSetup(tiff, raw_tile.data(), tile_bytes);
    }
    std::vector<std::uint32_t> tile(static_cast<std::size_t>(tile_width) * tile_height);
    std::vector<std::uint32_t> band(static_cast<std::size_t>(width) * tile_height);
    int result = result_ok;
    for (std::int32_t top = 0; result == result_ok && top < height; top += static_cast<std::int32_t>(tile_height)) {
        const std::int32_t rows = std::min(static_cast<std::int32_t>(tile_height), height - top);
        for (std::int32_t left = 0; result == result_ok && left < width; left += static_cast<std::int32_t>(tile_width)) {
            if (TIFFReadRGBATileExt(tiff, static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top), tile.data(), 1)
                != 1) {
                result = result_invalid_image;
                break;
            }
            const std::int32_t columns = std::min(static_cast<std::int32_t>(tile_width), width - left);
            // The library hands each tile bottom row first.
            for (std::int32_t r = 0; r < rows; ++r)
                std::copy_n(tile.data() + static_cast<std::size_t>(tile_height - 1 - static_cast<std::uint32_t>(r)) * tile_width,
                            columns,
                            band.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(width)
                                + static_cast<std::size_t>(left));
        }
        if (result == result_ok)
            result = put_tiff_band(image, band.data(), top, rows);
        if (progress)
            progress(static_cast<int>(std::int64_t{top + rows} * 100 / height));
    }
    return result;
}

int decode_tiff_library(SourceImage& image, const DecodeProgress& progress)
{
    // A raw buffer handed to libtiff is its until the file is closed.
    std::vector<std::uint8_t> raw_tile;
    DosFileSource source(image.file);
    const TiffSourceFile file(source);
    TIFF* tiff = file.get();
    if (tiff == nullptr)
        return result_invalid_image;
    return TIFFIsTiled(tiff) ? decode_tiff_tiles(tiff, image, raw_tile, progress)
                             : decode_tiff_strips(tiff, image, progress);
}

// The common part of both header readers: a fresh descriptor that replaces
// `image` only when the file is one we read.
template <typename Dimensions>
int read_photo_header(SourceImage& image, std::string_view path, std::int16_t kind, Dimensions dimensions)
{
    SourceImage fresh;
    fresh.file = dos_open(path, DosAccess::read);
    if (fresh.file < 0) {
        fresh.file = -1;
        return result_cannot_open;
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool interlaced = false;
    int result = dimensions(fresh.file, width, height, interlaced);
    if (result == result_ok && (width == 0 || height == 0))
        result = result_invalid_image;
    if (result == result_ok && (width > photo_max_side || height > photo_max_side))
        result = result_unsupported_type;
    if (result != result_ok) {
        dos_close(fresh.file);
        return result;
    }
    set_photo_header(fresh, width, height);
    fresh.photo_kind = kind;
    fresh.photo_interlaced = interlaced ? 1 : 0;
    fresh.file_length = dos_length(fresh.file);
    commit_source_image(image, std::move(fresh));
    return result_ok;
}

int png_dimensions(int handle, std::uint32_t& width, std::uint32_t& height, bool& interlaced)
{
    png_byte signature[8];
    if (!dos_read_exact(handle, signature, sizeof signature) || png_sig_cmp(signature, 0, sizeof signature) != 0)
        return result_invalid_image;
    PngReading reading{handle};
    png_structp png = png_start(reading);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile int result = png && info ? result_ok : result_out_of_memory;
    if (result == result_ok) {
        if (setjmp(png_jmpbuf(png)) != 0) {
            result = result_invalid_image;
        } else {
            png_set_sig_bytes(png, sizeof signature);
            png_read_info(png, info);
            width = png_get_image_width(png, info);
            height = png_get_image_height(png, info);
            interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
        }
    }
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    return result;
}

} // namespace

int read_png_header(SourceImage& image, std::string_view path)
{
    return read_photo_header(image, path, photo_png, png_dimensions);
}

int read_tiff_library_header(SourceImage& image, std::string_view path)
{
    return read_photo_header(image, path, photo_tiff, tiff_dimensions);
}

int read_jpeg_header(SourceImage& image, std::string_view path)
{
    return read_photo_header(image, path, photo_jpeg,
                             [](int handle, std::uint32_t& width, std::uint32_t& height, bool&) {
                                 return jpeg_dimensions(handle, width, height);
                             });
}

int decode_photo_rows(SourceImage& image, int use_ems, char swap_drive, const DecodeProgress& progress)
{
    image.rows_cached = 0;
    const int result = image.photo_kind == photo_png    ? decode_png(image, use_ems, swap_drive, progress)
                       : image.photo_kind == photo_tiff ? decode_tiff_library(image, progress)
                                                        : decode_jpeg(image, progress);
    if (result == result_ok)
        image.rows_cached = 1;
    return result;
}
