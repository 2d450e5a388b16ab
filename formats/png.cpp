// PNG writers, the PLTE chunk and the palette-file decoder. libpng reports
// an error by a long jump back to the routine that set the jump point, so
// every routine that calls it keeps its C++ objects outside the jump: they
// are made before the jump point and only their contents change after it.
#include "formats/png.h"

#include "formats/byte_io.h"
#include "formats/format_codes.h"
#include "formats/png_quiet.h"
#include "formats/targa.h"
#include "platform/dos_files.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <utility>

#include <png.h>

// The state shared by the writer's methods and the write callback. libpng keeps a raw pointer to
// it as its I/O pointer, so it has to stay at one address from the first step to the destructor;
// the writer holds it on the heap. The handle is borrowed: nothing here closes it.
struct PngFileWriter::State {
    png_structp png = nullptr;
    png_infop info = nullptr;
    int handle = -1;
    // Set by the write callback before it jumps, because the jump itself does not say which kind
    // of error caused it.
    bool write_failed = false;
    int result = result_ok; // the first failure; every later call returns it
};

namespace {

void png_write_to_handle(png_structp png, png_bytep data, std::size_t length)
{
    auto* state = static_cast<PngFileWriter::State*>(png_get_io_ptr(png));
    if (!dos_write_exact(state->handle, data, length)) {
        // The flag must be set first: png_error does not return.
        state->write_failed = true;
        png_error(png, "the file cannot be written");
    }
}

// Nothing is buffered on this side. The function still has to be given, since libpng would
// otherwise flush the I/O pointer as if it were a C stream.
void png_flush_nothing(png_structp) {}

// Runs one step of libpng's writing inside a jump point. A failed write is
// an I/O error; anything else libpng stops on is its memory running out.
template <typename Step>
int png_write_step(PngFileWriter::State& state, Step step)
{
    // After a jump out of libpng its write structure is not fit for further rows, so a failed step
    // keeps all later ones away from it.
    if (state.result != result_ok)
        return state.result;
    // The constructor cannot return a code, so a structure it could not create is reported here,
    // at the first step.
    if (state.png == nullptr || state.info == nullptr)
        return state.result = result_out_of_memory;
    // The jump point is set anew for each step, since one is valid only while the function that
    // set it is still running. The jump skips destructors, so a step must not create objects that
    // need one.
    if (setjmp(png_jmpbuf(state.png)) != 0)
        return state.result = state.write_failed ? result_io_error : result_out_of_memory;
    step();
    return result_ok;
}

// A big-endian 32-bit value: 00 00 03 00 gives 3 * 256 = 768. Each byte is widened before its
// shift, as a byte of 128 or more shifted by 24 would not fit a signed int.
std::uint32_t load_be32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

constexpr std::array<std::uint8_t, 8> png_signature = {137, 80, 78, 71, 13, 10, 26, 10};
// Limits the chunk length, and also the width and height in the header.
constexpr std::uint32_t png_max_chunk = 0x7FFFFFFF;
constexpr int png_color_type_palette = 3;

// Built at compile time: entry n is what eight shifts, low bit first, make of the byte n. For n =
// 128 seven shifts leave 1, and the eighth turns that into EDB88320h.
constexpr std::array<std::uint32_t, 256> crc_table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

} // namespace

// The inversion at the end is undone by the one at the start of the next call, so a CRC over two
// pieces equals the CRC over both in one call. A count of 0 returns `crc` unchanged.
std::uint32_t png_crc(const std::uint8_t* bytes, std::size_t count, std::uint32_t crc)
{
    std::uint32_t c = crc ^ 0xFFFFFFFFU;
    for (std::size_t i = 0; i < count; ++i)
        c = crc_table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFU;
}

PngFileWriter::PngFileWriter() : state_(std::make_unique<State>())
{
    state_->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
    if (state_->png != nullptr)
        state_->info = png_create_info_struct(state_->png);
}

PngFileWriter::~PngFileWriter()
{
    // Either pointer is null when its creation failed; a null address then tells libpng there is
    // nothing to free.
    png_destroy_write_struct(state_->png ? &state_->png : nullptr, state_->info ? &state_->info : nullptr);
}

int PngFileWriter::begin_palette(int handle, int width, int height, const RgbTriple* palette, int entries)
{
    state_->handle = handle;
    // Keeps the count within the colours array below and within what a PLTE can hold. A count of 0
    // becomes 1, so `palette` must have at least one entry. 16 entries give 4 bits, 17 give 8.
    entries = std::clamp(entries, 1, 256);
    const int depth = png_palette_bit_depth(entries);
    return png_write_step(*state_, [&] {
        png_set_write_fn(state_->png, state_.get(), png_write_to_handle, png_flush_nothing);
        png_set_IHDR(state_->png, state_->info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        // A plain array, since a jump would skip a vector's destructor. libpng copies the entries,
        // so the array may end with the step.
        png_color colors[256];
        for (int i = 0; i < entries; ++i)
            colors[i] = png_color{palette[i].red, palette[i].green, palette[i].blue};
        png_set_PLTE(state_->png, state_->info, colors, entries);
        png_write_info(state_->png, state_->info);
        // Rows are handed over one index a byte; libpng packs them to the depth.
        if (depth < 8)
            png_set_packing(state_->png);
    });
}

int PngFileWriter::begin_rgb(int handle, int width, int height)
{
    state_->handle = handle;
    return png_write_step(*state_, [&] {
        png_set_write_fn(state_->png, state_.get(), png_write_to_handle, png_flush_nothing);
        png_set_IHDR(state_->png, state_->info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(state_->png, state_->info);
    });
}

int PngFileWriter::put_row(const std::uint8_t* row)
{
    // libpng takes the row's length from the header written by the begin call, so that call must
    // come first and `row` must hold a byte a pixel, or three for RGB.
    return png_write_step(*state_, [&] { png_write_row(state_->png, row); });
}

int PngFileWriter::finish()
{
    return png_write_step(*state_, [&] { png_write_end(state_->png, nullptr); });
}

// The header promises file_height rows, and the three loops deliver pad_top + image_height +
// pad_bottom, which setup_save_geometry makes equal to it. With 3 spare rows, 1 goes above and 2
// below. The first failure ends the loops and skips finish.
int write_png(int handle, SaveGeometry& geometry)
{
    const auto width = static_cast<std::size_t>(geometry.file_width);
    // Nothing here writes to the side margins of `row` or to `blank`, so their index 0 rests on
    // what allocate_buffer hands out.
    auto row = allocate_buffer(width + 10);
    auto blank = allocate_buffer(width + 10);
    if (!row || !blank)
        return result_out_of_memory;
    PngFileWriter writer;
    int result = writer.begin_palette(handle, geometry.file_width, geometry.file_height, current_palette.data(),
                                      geometry.colors);
    for (int r = 0; result == result_ok && r < geometry.pad_top; ++r)
        result = writer.put_row(blank.get());
    for (int r = 0; result == result_ok && r < geometry.image_height; ++r) {
        // Fills image_width bytes behind the left margin. For a quarter turn that is the area's
        // height, as the geometry has swapped the sides.
        result = fetch_save_row(geometry, r, row.get() + geometry.pad_left);
        if (result == result_ok)
            result = writer.put_row(row.get());
    }
    for (int r = 0; result == result_ok && r < geometry.pad_bottom; ++r)
        result = writer.put_row(blank.get());
    return result == result_ok ? writer.finish() : result;
}

int write_buffer_png(int handle, BufferImage& board)
{
    PngFileWriter writer;
    const int result = put_buffer_rgb_rows(
        board, [&] { return writer.begin_rgb(handle, board.buffer_width(), board.buffer_height()); },
        [&](const std::uint8_t* rgb) { return writer.put_row(rgb); });
    // The end chunk is written only when the header and all rows went through; otherwise the first
    // failure is passed on.
    return result == result_ok ? writer.finish() : result;
}

// ---------------------------------------------------------------- PLTE chunk

int read_png_palette_chunk(ByteSource& source, PngPaletteChunk& chunk)
{
    ByteCursor cursor(source, 0, 4096);
    // Holds the signature first, then the length and type of each chunk in turn.
    std::uint8_t head[8];
    if (!cursor.read(head, sizeof head) || !std::equal(png_signature.begin(), png_signature.end(), head))
        return result_invalid_image;
    // Type and data of the chunk being read, for its CRC: the header's 13
    // bytes or the PLTE's 768 at most.
    std::uint8_t data[4 + 768 + 4];
    bool header_seen = false;
    int depth = 0;
    while (true) {
        if (!cursor.read(head, sizeof head))
            return result_invalid_image;
        const std::uint32_t length = load_be32(head);
        if (length > png_max_chunk)
            return result_invalid_image;
        const std::string_view type(reinterpret_cast<const char*>(head + 4), 4);
        const bool is_header = type == "IHDR";
        const bool is_palette = type == "PLTE";
        // Both false means another chunk stands before the IHDR; both true means a second IHDR.
        if (header_seen == is_header)
            return result_invalid_image; // the header comes first, and once
        if (type == "IDAT" || type == "IEND")
            return result_invalid_image; // a palette file has its PLTE before its data
        if (!is_header && !is_palette) {
            // Skips the data and the 4 CRC bytes unchecked; the sum is taken in 64 bits.
            if (!cursor.skip(std::int64_t{length} + 4))
                return result_invalid_image;
            continue;
        }
        // This test must precede the read below, as it is what keeps the length within `data`. A
        // PLTE of 48 bytes is 16 colours; one of 50 is refused.
        if ((is_header && length != 13) || (is_palette && (length == 0 || length % 3 != 0 || length > 768)))
            return result_invalid_image;
        // A chunk's CRC covers its type and data but not its length, so the type is put in front
        // of the data. The read then brings the data and the stored CRC together.
        std::memcpy(data, head + 4, 4);
        if (!cursor.read(data + 4, length + 4) || png_crc(data, length + 4) != load_be32(data + 4 + length))
            return result_invalid_image;
        if (is_header) {
            // Width at 0, height at 4, bit depth at 8, colour type at 9.
            const std::uint8_t* h = data + 4;
            const std::uint8_t bits = h[8];
            if (load_be32(h) == 0 || load_be32(h + 4) == 0 || load_be32(h) > png_max_chunk
                || load_be32(h + 4) > png_max_chunk)
                return result_invalid_image;
            if (h[9] != png_color_type_palette)
                return result_unsupported_type;
            if (bits != 1 && bits != 2 && bits != 4 && bits != 8)
                return result_invalid_image;
            depth = bits;
            header_seen = true;
            continue;
        }
        const int entries = static_cast<int>(length / 3);
        // The depth is known by now, as no PLTE gets here before the header. At 4 bits, 17 entries
        // are refused.
        if (entries > (1 << depth))
            return result_invalid_image;
        // Written only after all checks, so a failed walk leaves the caller's chunk as it was.
        chunk = PngPaletteChunk{};
        chunk.entries = entries;
        chunk.bit_depth = depth;
        for (int i = 0; i < entries; ++i)
            chunk.palette[static_cast<std::size_t>(i)] = RgbTriple{data[4 + 3 * i], data[5 + 3 * i], data[6 + 3 * i]};
        // The cursor stands behind the CRC. When the PLTE follows the IHDR directly, its data
        // starts at 8 + 25 + 8 = 41; with 48 bytes of data the cursor is at 93, and 93 - 4 - 48 =
        // 41.
        chunk.offset = cursor.position() - 4 - length;
        return result_ok;
    }
}

// The length field is not part of the result, so `entries` must equal the count of the chunk being
// replaced: 16 colours give 48 + 4 = 52 bytes.
std::vector<std::uint8_t> png_palette_chunk_bytes(const Palette& palette, int entries)
{
    std::vector<std::uint8_t> bytes = {'P', 'L', 'T', 'E'};
    for (int i = 0; i < entries; ++i) {
        const RgbTriple& color = palette[static_cast<std::size_t>(i)];
        bytes.insert(bytes.end(), {color.red, color.green, color.blue});
    }
    const std::uint32_t crc = png_crc(bytes.data(), bytes.size());
    // The type was there only for the CRC; it stays untouched in the file.
    bytes.erase(bytes.begin(), bytes.begin() + 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(crc >> shift));
    return bytes;
}

int read_png_palette(std::string_view path, int display_colors, Palette& loaded_palette)
{
    const int handle = dos_open(path, DosAccess::read);
    if (handle < 0)
        return result_cannot_open;
    DosFileSource source(handle);
    PngPaletteChunk chunk;
    int result = read_png_palette_chunk(source, chunk);
    // Closed before the result is looked at, so no return below leaves the handle open.
    dos_close(handle);
    // Damage and other kinds of PNG are not told apart here: both count as no palette.
    if (result != result_ok)
        return result_no_palette;
    if (chunk.entries != display_colors)
        return result_palette_mismatch;
    std::copy_n(chunk.palette.begin(), chunk.entries, loaded_palette.begin());
    return result_ok;
}

// ---------------------------------------------------------------- decoder

namespace {

// The converter takes sides that its TARGA files can hold.
constexpr png_uint_32 palette_file_max_side = 65535;

// What the read callback and the two jump-protected routines share. It lives outside their frames
// because a local changed after setjmp has no reliable value once the jump comes back.
struct PngDecoding {
    ByteCursor* cursor = nullptr;
    bool ended = false;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colors = 0;
    bool interlaced = false;
    int passes = 1;
    Palette palette{};
};

void png_read_from_cursor(png_structp png, png_bytep data, std::size_t length)
{
    auto* decoding = static_cast<PngDecoding*>(png_get_io_ptr(png));
    if (!decoding->cursor->read(data, length)) {
        // Lets png_failure tell a short file from damaged data after the jump.
        decoding->ended = true;
        png_error(png, "the file ends early");
    }
}

int png_failure(const PngDecoding& decoding) { return decoding.ended ? decode_data_ended : result_invalid_image; }

// The header and the PLTE; rows come out one index a byte.
int read_palette_header(png_structp png, png_infop info, PngDecoding& decoding)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return png_failure(decoding);
    png_set_read_fn(png, &decoding, png_read_from_cursor);
    // Lifts libpng's own limit on the sides, so that an oversized picture reaches the test below
    // and is reported as unsupported, not as damaged.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // The caller has already read the signature, so libpng must start at the first chunk.
    png_set_sig_bytes(png, static_cast<int>(png_signature.size()));
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE)
        return decode_unsupported;
    decoding.width = png_get_image_width(png, info);
    decoding.height = png_get_image_height(png, info);
    if (decoding.width > palette_file_max_side || decoding.height > palette_file_max_side)
        return decode_unsupported;
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &entries, &count) == 0 || count < 1 || count > 256)
        return result_invalid_image;
    decoding.colors = count;
    for (int i = 0; i < count; ++i)
        decoding.palette[static_cast<std::size_t>(i)] = RgbTriple{entries[i].red, entries[i].green, entries[i].blue};
    // Spreads indices of 1, 2 or 4 bits to one a byte. This and the interlace handling must be
    // requested before png_read_update_info, which works out the row size from them.
    png_set_packing(png);
    decoding.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    decoding.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Row buffers are sized by the width alone, so a longer row would run past their end.
    if (png_get_rowbytes(png, info) != decoding.width)
        return result_invalid_image;
    return result_ok;
}

// The rows, straight to the sink, or for an interlaced file into `gathered`
// pass after pass.
int read_palette_rows(png_structp png, PngDecoding& decoding, std::uint8_t* line, VmStore& gathered,
                      PaletteImageSink& sink)
{
    // A new jump point is needed, as the one set for the header ended with that routine.
    if (setjmp(png_jmpbuf(png)) != 0)
        return png_failure(decoding);
    const auto height = static_cast<std::int32_t>(decoding.height);
    for (int pass = 0; pass < decoding.passes; ++pass) {
        // libpng expects a call for every row in every pass, also for rows to which a pass adds
        // nothing.
        for (std::int32_t row = 0; row < height; ++row) {
            if (!decoding.interlaced) {
                png_read_row(png, line, nullptr);
                if (int result = sink.put_row(row, line); result != 0)
                    return result;
                continue;
            }
            // Later passes add to the row the earlier ones stored.
            if (pass == 0)
                std::memset(gathered.row_buffer, 0, decoding.width);
            else if (vm_read_row(gathered, row) == nullptr)
                return result_io_error;
            // Only the pixels of the current pass are set and the others stay, which is why the
            // row is cleared in the first pass and fetched back from the store in later ones.
            png_read_row(png, gathered.row_buffer, nullptr);
            if (vm_put_row(gathered, row) != 0)
                return result_io_error;
        }
    }
    return result_ok;
}

} // namespace

int decode_png_palette(ByteSource& source, PaletteImageSink& sink)
{
    ByteCursor cursor(source);
    std::uint8_t signature[8];
    if (!cursor.read(signature, sizeof signature)
        || !std::equal(png_signature.begin(), png_signature.end(), signature))
        return decode_unknown_type;
    // Made before any jump point and owned here, so a jump inside the routines below cannot leak
    // it.
    auto decoding = std::make_unique<PngDecoding>();
    decoding->cursor = &cursor;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<std::uint8_t> line;
    VmStore gathered;
    int result = png && info ? read_palette_header(png, info, *decoding) : result_out_of_memory;
    // The sink learns the size and palette before the first row; if it refuses, no rows are
    // decoded.
    if (result == result_ok)
        result = sink.begin_picture(static_cast<int>(decoding->width), static_cast<int>(decoding->height),
                                    decoding->colors, decoding->palette);
    if (result == result_ok) {
        if (decoding->interlaced) {
            if (vm_create(gathered, static_cast<std::int32_t>(decoding->width),
                          static_cast<std::int32_t>(decoding->height), 1, '0', vm_reserve_images)
                != 0)
                result = result_out_of_memory;
        } else {
            line.resize(decoding->width);
        }
    }
    if (result == result_ok)
        result = read_palette_rows(png, *decoding, line.data(), gathered, sink);
    // Interlaced rows are complete only after the last pass, so they go to the sink in a second
    // walk over the store.
    for (std::int32_t row = 0; result == result_ok && decoding->interlaced
                               && row < static_cast<std::int32_t>(decoding->height);
         ++row) {
        const std::uint8_t* indices = vm_read_row(gathered, row);
        result = indices == nullptr ? result_io_error : sink.put_row(row, indices);
    }
    // Reached on success and failure alike once the signature has matched, also when the store was
    // not created because the file is not interlaced.
    vm_release(gathered);
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    return result;
}
