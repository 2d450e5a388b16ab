// The loaded true-colour image: the TARGA header fields as read, its layout,
// the open source file, the stores that cache its rows or its compressed data,
// and the row reader that the colour engine uses.
#pragma once

#include "engine/row_source.h"
#include "engine/status_sink.h"
#include "formats/buffer_image.h"
#include "formats/targa.h"
#include "vmm/vmm.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

struct SourceImage;

constexpr std::int16_t photo_png = 1;
constexpr std::int16_t photo_jpeg = 2;
constexpr std::int16_t photo_tiff = 3;   // an RGB TIFF read through libtiff

// Reads picture row r (0 = top) of a file laid out in strips (TIFF) into the
// buffer in the TARGA pixel layout; 0 or a result code.
using StripRowReader = int (*)(SourceImage& image, std::int32_t row, std::uint8_t* buffer);

// Compressed data is cached in blocks of this many bytes.
constexpr std::int32_t packed_block_bytes = 10240;
// Uncompressed files are read into the cache in chunks of about this size.
constexpr std::int32_t source_chunk_bytes = 50000;

struct SourceImage {
    TargaHeader header;
    std::int16_t depth_code = 0;     // 0, 1, 2 for 16, 24, 32 bits per pixel
    std::int16_t bytes_per_pixel = 0;
    std::int16_t top_down = 0;       // descriptor bit 5
    std::int64_t data_offset = 0;    // first pixel byte
    std::int64_t file_length = 0;
    std::int16_t rows_cached = 0;    // all rows are in `pixels`
    std::int16_t packed_cached = 0;  // the compressed data is in `packed`
    std::int16_t from_frame_buffer = 0;
    std::int16_t tiff_strips = 0;
    std::int32_t rows_per_strip = 0;
    std::int32_t strip_count = 0;
    std::vector<std::uint32_t> strip_offsets;
    StripRowReader strip_row_reader = nullptr;
    std::int16_t photo_kind = 0;     // photo_png, photo_jpeg or photo_tiff: decoded whole into `pixels` at load
    std::int16_t photo_interlaced = 0;
    VmStore pixels;                  // height rows of width x bytes_per_pixel, top row first
    VmStore packed;                  // compressed pixel data in blocks of packed_block_bytes

    int file = -1;                   // the open source file (dos_files handle), -1 when none
    BufferImage* buffer = nullptr;   // the board, when from_frame_buffer is set

    // Where the file stands, so that rows read in order need no seek.
    std::int64_t file_position = -1;
    // Reading state of the compressed data (next_packed_byte).
    std::int32_t packed_block = 0;
    std::int32_t packed_position = 0;
    std::int64_t packed_remaining = 0;    // compressed bytes not yet handed out
    std::vector<std::uint8_t> file_bytes; // bytes read ahead from the file when `packed` is not cached
    std::size_t file_bytes_position = 0;

    std::int32_t width() const { return header.width; }
    std::int32_t height() const { return header.height; }
    std::int64_t row_bytes() const { return std::int64_t{header.width} * bytes_per_pixel; }
};

// The image the program has loaded.
extern SourceImage source_image;

// Opens the TARGA file `path` and fills `image` from its header. The image is
// parsed into a fresh descriptor; only when that succeeds is the previous
// image's file closed and its stores released, so a failed load leaves the
// loaded image as it was. 0, result_cannot_open, result_invalid_image or
// result_unsupported_type.
[[nodiscard]] int read_targa_header(SourceImage& image, std::string_view path);

// Puts `fresh` in place of `image`: closes the previous file and releases the
// previous stores.
void commit_source_image(SourceImage& image, SourceImage&& fresh);
// Closes the file and releases the stores; the image is then empty.
void release_source_image(SourceImage& image);

// Copies picture row r (0 = top) into the buffer, width x bytes_per_pixel
// bytes in the TARGA pixel layout: from `pixels` when the rows are cached,
// from the board, from the strips, or from the file. A row that the file
// holds only in part is completed with zeros. 0 or result_io_error.
[[nodiscard]] int read_source_row(SourceImage& image, std::int32_t row, std::uint8_t* buffer);

// Reads the rows of an uncompressed file into `pixels` (created by the caller
// with height rows of row_bytes) in chunks of about source_chunk_bytes, at
// least one row each, and sets rows_cached. 0 or result_io_error.
[[nodiscard]] int cache_targa_rows(SourceImage& image);

// Reads the compressed data from data_offset on into `packed` (created by the
// caller with rows of packed_block_bytes), one block per row, and sets
// packed_cached. 0 or result_io_error.
[[nodiscard]] int cache_packed_data(SourceImage& image);

// Starts handing out the compressed data: block 0 of `packed`, or the file at
// data_offset. 0, or result_io_error when the block cannot be read back.
[[nodiscard]] int start_packed_data(SourceImage& image);
// The next byte of compressed data, -1 when the data has ended, or
// result_io_error when the next block of `packed` cannot be read back.
[[nodiscard]] int next_packed_byte(SourceImage& image);

// Called every 42 rows with the part of the rows decoded, in per cent.
using DecodeProgress = std::function<void(int percent)>;

// Fills `pixels` (created by the caller) from the packets of a type-10 file
// and sets rows_cached. Packets may cross row ends. Pixels for which the data
// has ended are zero; decoding always stops after height rows. 0 or
// result_io_error when a row cannot be stored or a block of the packet cache
// cannot be read back.
[[nodiscard]] int decode_targa_rle(SourceImage& image, const DecodeProgress& progress = {});

// The configuration's say in how a loaded image is cached.
struct SourceLoadSettings {
    bool use_ems = true;        // the EMS switch: off, nothing is cached
    char swap_drive = '0';      // where the stores put what does not fit in memory
    bool cache_on_disk = false; // cache even when much of the store lies on disk
};

// The reading part of a load, after the header: an uncompressed file (or
// RGB TIFF) has its rows read into `pixels` when the EMS switch is on and
// the store does not lie mostly on disk (more than a third of its rows),
// else its rows are read from the file on every pass; a type-10 file is
// decoded into `pixels`, through a cache of its compressed data when that
// fits; a PNG or JPEG photograph is decoded into `pixels`. The status sink gets "Reading file into memory...",
// "Uncompressing image..." and the decoder's "%d%% complete" lines.
// 0, result_out_of_memory when a type-10 file has no room for its rows, or
// result_io_error.
[[nodiscard]] int load_source_rows(SourceImage& image, const SourceLoadSettings& settings, StatusSink& status);

// The loaded image as the colour engine reads it.
class SourceImageRows final : public RowSource {
public:
    explicit SourceImageRows(SourceImage& image) : image_(image) {}
    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    int pixel_bytes() const override { return image_.bytes_per_pixel; }
    int read_source_row(int row, std::uint8_t* pixels) override { return ::read_source_row(image_, row, pixels); }
    // The row store's buffer once the rows are cached.
    const std::uint8_t* source_row_in_place(int row) override
    {
        return image_.rows_cached ? vm_read_row(image_.pixels, row) : nullptr;
    }

private:
    SourceImage& image_;
};
