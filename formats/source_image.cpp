// The TARGA reader of the interactive program: the header check, the row
// reader of the colour engine, the row and packet caches, and the decoder of
// run-length-encoded files.
#include "formats/source_image.h"

#include "formats/photo.h"

#include "formats/format_codes.h"
#include "platform/dos_files.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <memory>
#include <new>
#include <utility>

// Takes a true-colour picture from an open file to rows that can be read in picture order, top row
// first. read_targa_header checks the header into a separate descriptor and commits it;
// load_source_rows then chooses between filling a row store and leaving the rows in the file, and
// read_source_row follows the flags that this choice left in the SourceImage. The caching and
// decoding functions set rows_cached or packed_cached after their last row or block is stored, so
// a partly filled store is not read as a cache. Compressed data is a byte stream:
// start_packed_data has to run before next_packed_byte, and decode_targa_rle drives both.
SourceImage source_image;

namespace {

// Reads count bytes at the file position, seeking only when the file stands
// elsewhere. Bytes past the end of the file are zero. False on a read error.
bool read_at(SourceImage& image, std::int64_t offset, std::uint8_t* buffer, std::size_t count)
{
    // A file_position of -1 means the place is unknown. It equals no real offset, so the next read
    // is forced to seek.
    if (image.file_position != offset) {
        if (dos_seek(image.file, offset, DosSeek::from_start) != offset) {
            image.file_position = -1;
            return false;
        }
        image.file_position = offset;
    }
    // dos_read may deliver less than was asked for, so the loop goes on until count bytes are
    // there or a read returns 0 at the end of the file.
    std::size_t done = 0;
    while (done < count) {
        std::int64_t got = dos_read(image.file, buffer + done, count - done);
        if (got < 0) {
            image.file_position = -1;
            return false;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    // The position advances by the bytes really read, not by count, because the zeros filled in
    // below do not come from the file.
    image.file_position = offset + static_cast<std::int64_t>(done);
    std::memset(buffer + done, 0, count - done);
    return true;
}

std::int64_t file_row_offset(const SourceImage& image, std::int32_t row)
{
    // In a bottom-up file the top picture row is stored last: with a height of 480, picture row 0
    // is file row 479. row_bytes() is 64 bits wide, so the product below is computed in 64 bits.
    std::int32_t file_row = image.top_down ? row : image.height() - 1 - row;
    return image.data_offset + image.row_bytes() * file_row;
}

} // namespace

int read_targa_header(SourceImage& image, std::string_view path)
{
    // Nothing touches image until commit_source_image at the end. Until then the new handle
    // belongs to fresh, which has no destructor to close it, so each error return after a
    // successful open goes through fail.
    SourceImage fresh;
    fresh.file = dos_open(path, DosAccess::read);
    if (fresh.file < 0) {
        fresh.file = -1;
        return result_cannot_open;
    }
    auto fail = [&](int code) {
        dos_close(fresh.file);
        return code;
    };
    std::uint8_t bytes[targa_header_bytes];
    std::int64_t got = dos_read(fresh.file, bytes, sizeof bytes);
    if (got != targa_header_bytes)
        return fail(result_invalid_image);
    ByteReader reader(bytes);
    TargaHeader& header = fresh.header;
    read_targa_header_fields(reader, header);
    // Interleaved files (descriptor bits 6 and 7) are not read.
    const TargaHeaderCheck check = targa_check_true_color(header, true);
    if (check == TargaHeaderCheck::unsupported_type || header.descriptor >= 64)
        return fail(result_unsupported_type);
    if (check == TargaHeaderCheck::no_pixels)
        return fail(result_invalid_image);
    // Maps 16, 24 and 32 bits to 0, 1 and 2: for 24 bits, 24 / 8 - 2 = 1, with 3 bytes per pixel.
    fresh.depth_code = static_cast<std::int16_t>(header.pixel_depth / 8 - 2);
    fresh.bytes_per_pixel = static_cast<std::int16_t>(header.pixel_depth / 8);
    fresh.top_down = targa_top_first(header) ? 1 : 0;
    fresh.data_offset = static_cast<std::int64_t>(targa_data_offset(header));
    fresh.file_length = dos_length(fresh.file);
    // An uncompressed file must hold every row its header promises; a short
    // one is refused here, while the loaded image is still untouched.
    if (fresh.file_length < 0 || (header.image_type == targa_true_color && !targa_rows_fit(header, fresh.file_length)))
        return fail(result_invalid_image);
    // read_at trusts this value: it seeks when the pixel data starts later than the header's end,
    // and reads straight on when it starts right there.
    fresh.file_position = targa_header_bytes;
    commit_source_image(image, std::move(fresh));
    return result_ok;
}

void release_source_image(SourceImage& image)
{
    // The handle and the two stores are given up here. The buffer pointer is merely dropped, as
    // the board is not owned by the image.
    if (image.file >= 0)
        dos_close(image.file);
    vm_release(image.pixels);
    vm_release(image.packed);
    // Sets file back to -1 and clears the cache flags, so a second release does not close the
    // handle again and no reader takes the released stores for filled ones.
    image = SourceImage{};
}

void commit_source_image(SourceImage& image, SourceImage&& fresh)
{
    // Has to come before the assignment, which would overwrite the old handle without closing it.
    // image and fresh must be different objects, or the new file would be closed here.
    release_source_image(image);
    // The stores and the file now belong to image alone.
    image = std::exchange(fresh, SourceImage{});
}

int read_source_row(SourceImage& image, std::int32_t row, std::uint8_t* buffer)
{
    const std::size_t bytes = static_cast<std::size_t>(image.row_bytes());
    // The cached rows are tried first, because a filled store serves any kind of source. While a
    // store is being filled, rows_cached must stay 0 so that reads still reach the original
    // source.
    if (image.rows_cached) {
        const std::uint8_t* cached = vm_read_row(image.pixels, row);
        if (cached == nullptr)
            return result_io_error;
        std::memcpy(buffer, cached, bytes);
        return result_ok;
    }
    if (image.from_frame_buffer)
        return image.buffer != nullptr && image.buffer->read_buffer_row(row, buffer) ? result_ok : result_io_error;
    // A photograph's rows exist only once decoded.
    if (image.photo_kind)
        return result_io_error;
    if (image.tiff_strips)
        return image.strip_row_reader != nullptr ? image.strip_row_reader(image, row, buffer) : result_io_error;
    // A row outside the picture would give an offset into the header or other data of the file, so
    // it is refused before the offset is computed.
    if (row < 0 || row >= image.height() || image.file < 0)
        return result_io_error;
    return read_at(image, file_row_offset(image, row), buffer, bytes) ? result_ok : result_io_error;
}

int cache_targa_rows(SourceImage& image)
{
    // The caller must have created the store with exactly this row size; a missing or differently
    // sized store is reported as lack of memory.
    if (image.pixels.row_buffer == nullptr || image.pixels.row_bytes != image.row_bytes())
        return result_out_of_memory;
    const std::int64_t row_bytes = image.row_bytes();
    const std::int32_t height = image.height();
    // Whole rows per chunk, at least one. A row of 640 pixels at 3 bytes takes 1920 bytes, so
    // 50000 / 1920 gives 26 rows; 480 rows then take 18 full chunks and a last one of 12. A row
    // longer than source_chunk_bytes is read by itself.
    const std::int32_t chunk_rows =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(source_chunk_bytes / row_bytes, 1, height));
    auto chunk = allocate_buffer(static_cast<std::size_t>(chunk_rows * row_bytes));
    if (!chunk)
        return result_out_of_memory;
    for (std::int32_t first = 0; first < height; first += chunk_rows) {
        std::int32_t rows = std::min(chunk_rows, height - first);
        // Chunks are read in file order, so the file is already in place for each one after the
        // first and read_at does not seek again.
        if (!read_at(image, image.data_offset + row_bytes * first, chunk.get(), static_cast<std::size_t>(rows * row_bytes)))
            return result_io_error;
        for (std::int32_t i = 0; i < rows; ++i) {
            std::int32_t file_row = first + i;
            // The store is kept in picture order whatever the file's order, so readers of cached
            // rows need not look at top_down.
            std::int32_t picture_row = image.top_down ? file_row : height - 1 - file_row;
            if (vm_put_row_from(image.pixels, picture_row, chunk.get() + i * row_bytes) != 0)
                return result_io_error;
        }
    }
    image.rows_cached = 1;
    return result_ok;
}

int cache_packed_data(SourceImage& image)
{
    if (image.packed.row_buffer == nullptr || image.packed.row_bytes != packed_block_bytes)
        return result_out_of_memory;
    std::int64_t offset = image.data_offset;
    for (std::int32_t block = 0; block < image.packed.row_count; ++block) {
        // The block is read straight into the store's row buffer, which vm_put_row then stores as
        // the given block. read_at fills the part past the end of the file with zeros;
        // start_packed_data limits the byte count so that these are not handed out.
        if (!read_at(image, offset, image.packed.row_buffer, packed_block_bytes))
            return result_io_error;
        if (vm_put_row(image.packed, block) != 0)
            return result_io_error;
        offset += packed_block_bytes;
    }
    image.packed_cached = 1;
    return result_ok;
}

int start_packed_data(SourceImage& image)
{
    // Counts what lies between the first pixel byte and the end of the file; an offset beyond the
    // end gives 0, an empty stream.
    image.packed_remaining = std::max<std::int64_t>(0, image.file_length - image.data_offset);
    image.packed_block = 0;
    image.packed_position = 0;
    image.file_bytes.clear();
    image.file_bytes_position = 0;
    if (image.packed_cached) {
        // The cache holds whole blocks; data beyond its last block is not there.
        image.packed_remaining = std::min<std::int64_t>(image.packed_remaining,
                                                        std::int64_t{image.packed.row_count} * packed_block_bytes);
        // next_packed_byte takes bytes from the row buffer without loading block 0 itself, so that
        // block has to be brought in here.
        if (image.packed_remaining > 0 && vm_read_row(image.packed, 0) == nullptr) {
            image.packed_remaining = 0;
            return result_io_error;
        }
    } else {
        // Forgets the position before seeking, so that a failed seek leaves it unknown. Such a
        // failure counts as data that has ended, and the result stays result_ok.
        image.file_position = -1;
        if (dos_seek(image.file, image.data_offset, DosSeek::from_start) == image.data_offset)
            image.file_position = image.data_offset;
        else
            image.packed_remaining = 0;
    }
    return result_ok;
}

int next_packed_byte(SourceImage& image)
{
    if (image.packed_remaining <= 0)
        return -1;
    --image.packed_remaining;
    if (image.packed_cached) {
        // The next block is loaded when a byte of it is wanted, not when the last one runs out:
        // byte 10241 of the data brings in block 1. Since packed_remaining was limited to the
        // blocks in the store, packed_block does not run past the last one.
        if (image.packed_position == packed_block_bytes) {
            if (vm_read_row(image.packed, ++image.packed_block) == nullptr) {
                image.packed_remaining = 0;
                return result_io_error;
            }
            image.packed_position = 0;
        }
        return image.packed.row_buffer[image.packed_position++];
    }
    // Also true on the first call, when both are 0 after start_packed_data, so the first read
    // needs no separate case.
    if (image.file_bytes_position == image.file_bytes.size()) {
        image.file_bytes.resize(packed_block_bytes);
        std::int64_t got = dos_read(image.file, image.file_bytes.data(), image.file_bytes.size());
        // A failed read from the file ends the data just as its end does. In the cached branch a
        // failed block gives result_io_error instead.
        if (got <= 0) {
            image.packed_remaining = 0;
            image.file_bytes.clear();
            return -1;
        }
        image.file_bytes.resize(static_cast<std::size_t>(got));
        image.file_bytes_position = 0;
        // The read-ahead moved the file without read_at knowing, so the recorded position is no
        // longer valid.
        image.file_position = -1;
    }
    return image.file_bytes[image.file_bytes_position++];
}

int decode_targa_rle(SourceImage& image, const DecodeProgress& progress)
{
    if (image.pixels.row_buffer == nullptr || image.pixels.row_bytes != image.row_bytes())
        return result_out_of_memory;
    const int pixel_bytes = image.bytes_per_pixel;
    const std::int32_t width = image.width();
    const std::int32_t height = image.height();
    // When the start fails, ended is set at once: the first row is filled with zeros and the
    // failure is returned before that row is stored.
    int failure = start_packed_data(image);
    bool ended = failure != result_ok;
    // The next byte, or -1 once the data has ended or could not be read.
    auto next_byte = [&]() {
        if (ended)
            return -1;
        int value = next_packed_byte(image);
        // A block that cannot be read back must be told apart from the plain end of data: the
        // first fails the decoding, the second leaves zero pixels. Both set ended, after which no
        // more bytes are requested.
        if (value == result_io_error)
            failure = result_io_error;
        if (value < 0)
            ended = true;
        return value < 0 ? -1 : value;
    };
    auto next_pixel = [&](std::uint8_t* out) {
        // Bytes missing at the end of the data become zero, so a pixel cut in the middle keeps the
        // bytes it has.
        for (int b = 0; b < pixel_bytes; ++b)
            out[b] = static_cast<std::uint8_t>(std::max(next_byte(), 0));
    };
    // The packet state lives outside the row loop because a packet may cross a row end. With a
    // width of 100, a run of 30 that starts at x = 90 gives 10 pixels to this row, and owed = 20
    // carries over to the next.
    int owed = 0;
    bool run = false;
    std::uint8_t run_value[4] = {};
    for (std::int32_t file_row = 0; file_row < height; ++file_row) {
        // The value is the part finished before this row, so it stays below 100: with 480 rows,
        // row 42 reports 4200 / 480 = 8.
        if (progress && file_row % 42 == 0)
            progress(static_cast<int>(std::int64_t{file_row} * 100 / height));
        std::uint8_t* row = image.pixels.row_buffer;
        std::int32_t x = 0;
        while (x < width) {
            // ended is set only by an attempt to read beyond the data, so a last run whose value
            // was read in full is still written out. The rest of the row must be cleared because
            // the row buffer is used again for each row.
            if (ended) {
                std::memset(row + static_cast<std::size_t>(x) * pixel_bytes, 0,
                            static_cast<std::size_t>(width - x) * pixel_bytes);
                break;
            }
            if (owed == 0) {
                int header = next_byte();
                // next_byte has set ended by now, so the loop comes round to the zero fill above
                // instead of reading another header.
                if (header < 0)
                    continue;
                owed = targa_packet_pixels(static_cast<std::uint8_t>(header));
                run = targa_packet_is_run(static_cast<std::uint8_t>(header));
                // A run stores its pixel once, directly after the packet header, so it is read
                // here and then repeated; the pixels of a raw packet are read one by one below.
                if (run)
                    next_pixel(run_value);
            }
            std::int32_t take = std::min<std::int32_t>(owed, width - x);
            std::uint8_t* out = row + static_cast<std::size_t>(x) * pixel_bytes;
            for (std::int32_t i = 0; i < take; ++i, out += pixel_bytes) {
                if (run)
                    std::memcpy(out, run_value, static_cast<std::size_t>(pixel_bytes));
                else
                    next_pixel(out);
            }
            owed -= take;
            x += take;
        }
        // Checked before the row is stored, so a row broken off by an unreadable block does not
        // reach the store.
        if (failure != result_ok)
            return failure;
        std::int32_t picture_row = image.top_down ? file_row : height - 1 - file_row;
        if (vm_put_row(image.pixels, picture_row) != 0)
            return result_io_error;
    }
    image.rows_cached = 1;
    return result_ok;
}

namespace {

// True when a store lies mostly on disk: its disk part holds A rows and
// height / A is at most 2.
bool mostly_on_disk(const VmStore& store, std::int64_t row_bytes, std::int32_t height)
{
    std::int64_t ems = 0, conventional = 0, disk = 0;
    vm_usage(store, ems, conventional, disk);
    // The whole-number division sets the limit at a third of the rows: for 480 rows, 161 on disk
    // give 480 / 161 = 2 and count as mostly on disk, while 160 give 3 and do not.
    std::int64_t disk_rows = disk / row_bytes;
    return disk_rows > 0 && height / disk_rows <= 2;
}

int cache_uncompressed(SourceImage& image, const SourceLoadSettings& settings, StatusSink& status)
{
    image.packed_cached = 0;
    image.rows_cached = 0;
    // The cache is optional here: with the switch off, or when the store cannot be created, the
    // load still succeeds and read_source_row goes to the file for each row.
    if (!settings.use_ems)
        return result_ok;
    const std::int64_t row_bytes = image.row_bytes();
    if (vm_create(image.pixels, static_cast<std::int32_t>(row_bytes), image.height(), 1, settings.swap_drive,
                  vm_reserve_images) != 0)
        return result_ok;
    if (!settings.cache_on_disk && mostly_on_disk(image.pixels, row_bytes, image.height())) {
        vm_release(image.pixels);
        return result_ok;
    }
    status.status_line("Reading file into memory...", true);
    int result = result_ok;
    if (image.tiff_strips) {
        for (std::int32_t row = 0; result == result_ok && row < image.height(); ++row) {
            // rows_cached is still 0, so this call reaches the strip reader and not the store
            // being filled. The row lands in the store's own buffer, ready for vm_put_row.
            result = read_source_row(image, row, image.pixels.row_buffer);
            if (result == result_ok && vm_put_row(image.pixels, row) != 0)
                result = result_io_error;
        }
        if (result == result_ok)
            image.rows_cached = 1;
    } else {
        result = cache_targa_rows(image);
    }
    if (result != result_ok) {
        image.rows_cached = 0;
        vm_release(image.pixels);
    }
    return result;
}

// The row store that a decoded picture's rows go to, in expanded memory
// first when it may be used. False when memory is short.
bool create_decoded_store(SourceImage& image, const SourceLoadSettings& settings)
{
    // Unlike the cache of an uncompressed file, this store is required: it is created even with
    // use_ems off, and its callers give up with result_out_of_memory without it.
    image.packed_cached = 0;
    return vm_create(image.pixels, static_cast<std::int32_t>(image.row_bytes()), image.height(),
                     settings.use_ems ? 1 : 0, settings.swap_drive, vm_reserve_images) == 0;
}

// Runs decode(progress) into the decoded store under "Uncompressing
// image..." and its percentages; a failed decoding lets the store go.
template <typename Decode>
int uncompress_rows(SourceImage& image, StatusSink& status, Decode decode)
{
    status.status_line("Uncompressing image...", true);
    const int result =
        decode([&](int percent) { status.status_line(std::to_string(percent) + "% complete", false); });
    // The flag is cleared together with the release, so that read_source_row does not look for
    // rows in a store that is gone.
    if (result != result_ok) {
        image.rows_cached = 0;
        vm_release(image.pixels);
    }
    return result;
}

// A photograph has no rows to read from its file: it is decoded once into
// the row store, which every pass of the engine then reads.
int decode_photo(SourceImage& image, const SourceLoadSettings& settings, StatusSink& status)
{
    if (!create_decoded_store(image, settings))
        return result_out_of_memory;
    return uncompress_rows(image, status, [&](const DecodeProgress& progress) {
        return decode_photo_rows(image, settings.use_ems ? 1 : 0, settings.swap_drive, progress);
    });
}

int decode_compressed(SourceImage& image, const SourceLoadSettings& settings, StatusSink& status)
{
    if (!create_decoded_store(image, settings))
        return result_out_of_memory;
    if (settings.use_ems) {
        // Rounds up to whole blocks from the full file length: 100000 bytes give 10 blocks, or
        // 102400 bytes. The header is counted in, so the blocks also cover data that begins at
        // data_offset.
        std::int64_t blocks = (image.file_length + packed_block_bytes - 1) / packed_block_bytes;
        if (blocks > 0 && blocks <= INT32_MAX
            && vm_create(image.packed, packed_block_bytes, static_cast<std::int32_t>(blocks), 1, settings.swap_drive,
                         vm_reserve_images) == 0) {
            std::int64_t ems = 0, conventional = 0, disk = 0;
            vm_usage(image.packed, ems, conventional, disk);
            // A packed cache that spills to disk is kept only when cache_on_disk allows it;
            // otherwise the decoder reads the compressed data from the file.
            if (disk == 0 || settings.cache_on_disk) {
                status.status_line("Reading file into memory...", true);
                // A failure here does not fail the load: with packed_cached at 0,
                // start_packed_data seeks back to data_offset and the decoder reads from the file.
                if (cache_packed_data(image) != result_ok) {
                    image.packed_cached = 0;
                    vm_release(image.packed);
                }
            } else {
                vm_release(image.packed);
            }
        }
    }
    const int result =
        uncompress_rows(image, status, [&](const DecodeProgress& progress) { return decode_targa_rle(image, progress); });
    // The compressed data is needed for a single pass. Once decoded, or failed, its store is let
    // go and the rows in pixels are what remains.
    if (image.packed_cached) {
        vm_release(image.packed);
        image.packed_cached = 0;
    }
    return result;
}

} // namespace

int load_source_rows(SourceImage& image, const SourceLoadSettings& settings, StatusSink& status)
{
    // The board's rows are read through image.buffer on demand, so there is nothing to load.
    if (image.from_frame_buffer)
        return result_ok;
    // The kind of photograph is tested before the TARGA image type, so a photograph goes to its
    // own decoder whatever that field holds. A TIFF laid out in strips reaches the last call,
    // where its rows may be cached.
    if (image.photo_kind)
        return decode_photo(image, settings, status);
    if (image.header.image_type == targa_true_color_rle)
        return decode_compressed(image, settings, status);
    return cache_uncompressed(image, settings, status);
}
