// GIF87a and GIF89a: LZW coder, palette reader and decoder.
#include "formats/gif.h"

#include "formats/byte_io.h"
#include "formats/format_codes.h"
#include "platform/dos_files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// Writes, reads and scans GIF files around one LZW coder that reaches its data through small pull
// and push interfaces. Saving runs write_gif, which sends header and palette itself, then lets
// lzw_encode pull pixels from SavePixels and push bytes into FileBytes. Decoding runs
// decode_gif_picture, which reads tables and descriptor through a ByteCursor, then lets lzw_decode
// pull from CursorBytes and push strings into InterlacedRows, which forwards whole rows to the
// sink. The cursor's position is shared by these steps, so they must run in file order. Negative
// numbers are error codes passed back up through the layers.
bool read_gif_screen_header_fields(ByteReader& reader, GifScreenHeader& header)
{
    reader.bytes(reinterpret_cast<std::uint8_t*>(header.signature), 6);
    header.width = reader.u16();
    header.height = reader.u16();
    header.packed = reader.u8();
    header.background = reader.u8();
    header.aspect = reader.u8();
    // Checked once at the end, so a header that is short in any field gives false; the fields may
    // then be partly filled.
    return !reader.failed();
}

bool gif_signature_is_87a(const GifScreenHeader& header)
{
    // The signature has no terminating zero, so exactly six bytes are compared rather than a
    // string.
    return std::memcmp(header.signature, "GIF87a", 6) == 0;
}

bool gif_signature_is_gif(const GifScreenHeader& header)
{
    return gif_signature_is_87a(header) || std::memcmp(header.signature, "GIF89a", 6) == 0;
}

// ---------------------------------------------------------------- encoder

namespace {

// Must stay above lzw_table_entries: the probe loop in lzw_encode ends only on a match or an empty
// slot, so the table may never fill up.
constexpr int hash_size = 5003;   // a prime a little above 4096

// One known string: the code of its beginning plus the pixel that extends it. Zero can mark an
// empty slot because the lowest code handed out is clear_code + 2, which is at least 6.
struct HashEntry {
    std::uint16_t prefix;
    std::uint16_t code;   // 0 = empty
    std::uint8_t suffix;
};

// Turns codes of varying width into length-prefixed sub-blocks. finish must be called once after
// the last code, or the bits and bytes still held here are lost.
class CodeWriter {
public:
    explicit CodeWriter(LzwByteSink& sink) : sink_(sink) {}

    // Codes are packed least significant bit first. Whole bytes go out as
    // sub-blocks of 254 or 255 bytes before the next code is added, so a
    // block never exceeds the 255 bytes a length byte can count.
    int put(int code, int bits)
    {
        if (whole_ >= 254) {
            if (int result = send_block(bytes_.data(), whole_); result != 0)
                return result;
            whole_ = 0;
        }
        // Fewer than 8 bits are pending on entry, so a 12-bit code brings at most 19 and the
        // accumulator cannot overflow. Example with 3-bit codes 4, 1, 6, 5: after the third it
        // holds 396, byte 0x8C goes out and one bit stays; the fourth makes the rest 0x0B.
        accumulator_ |= static_cast<std::uint32_t>(code) << pending_bits_;
        pending_bits_ += bits;
        while (pending_bits_ >= 8) {
            bytes_[static_cast<std::size_t>(whole_++)] = static_cast<std::uint8_t>(accumulator_);
            accumulator_ >>= 8;
            pending_bits_ -= 8;
        }
        return 0;
    }

    int finish()
    {
        // The last partial byte is padded with zero bits. It can raise the waiting count to 256,
        // one more than a block holds, which is why the loop below may send two blocks.
        if (pending_bits_ > 0)
            bytes_[static_cast<std::size_t>(whole_++)] = static_cast<std::uint8_t>(accumulator_);
        for (int sent = 0; sent < whole_;) {
            int block = std::min(whole_ - sent, 255);
            if (int result = send_block(bytes_.data() + sent, block); result != 0)
                return result;
            sent += block;
        }
        whole_ = 0;
        pending_bits_ = 0;
        accumulator_ = 0;
        // The zero-length block ends the image data; readers skip sub-blocks until they meet it.
        return sink_.put_byte(0);
    }

private:
    // Count must be 1 to 255: it is written as a single byte, and a length of zero would end the
    // data.
    int send_block(const std::uint8_t* bytes, int count)
    {
        if (int result = sink_.put_byte(static_cast<std::uint8_t>(count)); result != 0)
            return result;
        for (int i = 0; i < count; ++i)
            if (int result = sink_.put_byte(bytes[i]); result != 0)
                return result;
        return 0;
    }

    LzwByteSink& sink_;
    // put leaves at most 253 + 2 = 255 bytes here and finish adds one more, so the array has a
    // little to spare.
    std::array<std::uint8_t, 260> bytes_{};
    int whole_ = 0;              // whole bytes waiting in bytes_
    std::uint32_t accumulator_ = 0;
    int pending_bits_ = 0;       // bits of the partly filled byte
};

} // namespace

// Extends the current string ent pixel by pixel while the table knows it; on the first unknown
// extension it emits ent, enters the longer string and restarts from the pixel that did not fit.
// Pixels 1, 1, 1 with code size 2 give the codes 4 (clear), 1, 6, 5 (end), and the bytes 02 02 8C
// 0B 00.
int lzw_encode(int minimum_code_size, LzwPixelSource& pixels, LzwByteSink& sink)
{
    int m = minimum_code_size == 1 ? 2 : minimum_code_size;
    if (m < 1 || m > 9)
        return -3;
    std::unique_ptr<HashEntry[]> table(new (std::nothrow) HashEntry[hash_size]);
    if (!table)
        return result_out_of_memory;

    const int clear_code = 1 << m;
    const int end_code = clear_code + 1;
    int bits = 0, next_free = 0, limit = 0;
    // Runs at the start and after each clear code. Width, next code and table must go back
    // together, since the decoder resets the same state when it reads the clear code.
    auto reset = [&] {
        bits = m + 1;
        next_free = clear_code + 2;
        limit = 1 << bits;
        std::memset(table.get(), 0, sizeof(HashEntry) * hash_size);
    };

    // The code size byte stands in front of the sub-blocks, so it goes straight to the sink and
    // not through the CodeWriter.
    if (int result = sink.put_byte(static_cast<std::uint8_t>(m)); result != 0)
        return result;
    CodeWriter out(sink);
    reset();
    if (int result = out.put(clear_code, bits); result != 0)
        return result;

    int ent = pixels.next_pixel();
    // Only -1 means no pixels; that case still writes a valid stream of a clear and an end code.
    if (ent < -1)
        return ent;
    if (ent >= 0) {
        for (;;) {
            int pixel = pixels.next_pixel();
            if (pixel == -1)
                break;
            if (pixel < 0)
                return pixel;
            pixel &= 0xFF;
            // Pixel 200 after string 300 gives (6400 ^ 300) % 5003 = 6188 % 5003 = 1185. The slot
            // is only a starting point; prefix and suffix are compared below.
            int h = ((pixel << 5) ^ ent) % hash_size;
            int step = 1;
            int probes = 0;
            for (;;) {
                HashEntry& entry = table[h];
                // An empty slot proves the string is unknown, because entries are never removed
                // singly, only all at once by reset.
                if (entry.code == 0) {
                    if (int result = out.put(ent, bits); result != 0)
                        return result;
                    int k = next_free;
                    // Code 4096 would not fit in 12 bits, so it is not stored; reaching it
                    // triggers the clear below.
                    if (k < lzw_table_entries) {
                        entry = HashEntry{static_cast<std::uint16_t>(ent), static_cast<std::uint16_t>(k),
                                          static_cast<std::uint8_t>(pixel)};
                        next_free = k + 1;
                    }
                    // The width grows only once the code equal to limit has been handed out, as
                    // that is the first one needing another bit. With code size 8, entering 512
                    // moves from 9 to 10 bits. The decoder's table runs one entry behind, so it
                    // switches at the same point in the stream although its test looks different.
                    if (k == limit) {
                        if (bits < lzw_max_code_bits) {
                            ++bits;
                            limit *= 2;
                        } else {
                            // The clear code is written at the old 12-bit width, before reset
                            // narrows it, because the decoder is still reading 12 bits.
                            if (int result = out.put(clear_code, bits); result != 0)
                                return result;
                            reset();
                        }
                    }
                    // This pixel is not covered by the code just emitted, so it must begin the
                    // next string.
                    ent = pixel;
                    break;
                }
                if (entry.prefix == ent && entry.suffix == pixel) {
                    ent = entry.code;
                    break;
                }
                // Quadratic steps reach only half of a prime table; once they
                // have had their chance, single steps are sure to find a slot.
                if (++probes > hash_size)
                    step = 1;
                // Steps of 1, 3, 5 and so on visit offsets 1, 4, 9 from the first slot, which
                // spreads colliding strings apart.
                h += step;
                if (probes <= hash_size)
                    step += 2;
                h %= hash_size;
            }
        }
        // The string still being matched when the pixels run out has not been emitted yet.
        if (int result = out.put(ent, bits); result != 0)
            return result;
    }
    if (int result = out.put(end_code, bits); result != 0)
        return result;
    return out.finish();
}

// ---------------------------------------------------------------- decoder

namespace {

// Gathers the bits of the data sub-blocks; after the zero-length block no
// more bytes are taken.
class CodeReader {
public:
    explicit CodeReader(LzwByteSource& source) : source_(source) {}

    // The next code of bits width, or a negative code: -1 at the end of the
    // data, or the source's own error.
    int get(int bits)
    {
        // Takes bytes only as needed, so a code may straddle two sub-blocks. With at most 11 bits
        // left over and 8 added, 32 bits are ample.
        while (bit_count_ < bits) {
            int byte = next_data_byte();
            if (byte < 0)
                return byte;
            accumulator_ |= static_cast<std::uint32_t>(byte) << bit_count_;
            bit_count_ += 8;
        }
        int code = static_cast<int>(accumulator_ & ((1u << bits) - 1));
        accumulator_ >>= bits;
        bit_count_ -= bits;
        return code;
    }

private:
    int next_data_byte()
    {
        // Remembering the end keeps later calls from reading past the zero-length block into
        // whatever follows in the file.
        if (ended_)
            return -1;
        if (block_left_ == 0) {
            int length = source_.next_byte();
            if (length < 0)
                return length == -1 ? -1 : length;
            if (length == 0) {
                ended_ = true;
                return -1;
            }
            block_left_ = length;
        }
        int byte = source_.next_byte();
        if (byte < 0)
            return byte;
        --block_left_;
        return byte;
    }

    LzwByteSource& source_;
    std::uint32_t accumulator_ = 0;
    int bit_count_ = 0;
    int block_left_ = 0;
    bool ended_ = false;
};

// The string table as linked codes: each entry holds an older code and one final pixel. Strings
// are unwound last pixel first, so the stack puts them back in order. The arrays start
// uninitialised; only entries below next_free are read.
struct DecodeTable {
    std::array<std::uint16_t, lzw_table_entries> prefix;
    std::array<std::uint8_t, lzw_table_entries> suffix;
    std::array<std::uint8_t, lzw_table_entries + 1> stack;
};

} // namespace

// Rebuilds the encoder's table from the codes alone: each code after the first literal adds the
// previous string plus the first pixel of the current one. Pixels reach the sink string by string,
// so part of a picture may have been delivered when an error is returned.
int lzw_decode(LzwByteSource& bytes, LzwPixelSink& pixels)
{
    int m = bytes.next_byte();
    if (m < 0)
        return m;
    if (m < 2 || m > 8)
        return -3;
    std::unique_ptr<DecodeTable> table(new (std::nothrow) DecodeTable);
    if (!table)
        return result_out_of_memory;

    const int clear_code = 1 << m;
    const int end_code = clear_code + 1;
    int bits = m + 1;
    int next_free = clear_code + 2;
    int limit = 1 << bits;
    CodeReader reader(bytes);
    int old_code = -1;        // none until the literal after a clear code
    std::uint8_t first_pixel = 0;

    for (;;) {
        int code = reader.get(bits);
        if (code < 0)
            return code;
        if (code == end_code)
            return 0;
        // The code after a clear is handled here because it has no predecessor: it must be a
        // literal and adds no table entry. A second clear code directly after the first gives
        // lzw_bad_code.
        if (code == clear_code) {
            bits = m + 1;
            next_free = clear_code + 2;
            limit = 1 << bits;
            code = reader.get(bits);
            if (code < 0)
                return code;
            if (code == end_code)
                return 0;
            if (code >= clear_code)
                return lzw_bad_code;
            old_code = code;
            first_pixel = static_cast<std::uint8_t>(code);
            if (int result = pixels.put_pixels(&first_pixel, 1); result != 0)
                return result;
            continue;
        }
        // Before the first clear code there is no old string to build on. A code equal to
        // next_free is still allowed, as the next step explains.
        if (old_code < 0 || code > next_free)
            return lzw_bad_code;

        int in_code = code;
        int top = lzw_table_entries + 1;   // the stack fills downwards
        // The encoder may use an entry the moment it makes it, one step before it exists here.
        // Such a string is the old one plus its own first pixel: after literal 1, code 6 with
        // next_free 6 yields 1, 1.
        if (code == next_free) {
            table->stack[--top] = first_pixel;
            code = old_code;
        }
        // Every entry's prefix is an older code, so the chain ends within
        // the table's size and the stack cannot overflow.
        while (code >= clear_code + 2) {
            table->stack[--top] = table->suffix[code];
            code = table->prefix[code];
        }
        // The chain has ended at a literal, which is the string's first pixel; it is needed both
        // for the new entry and for the special case above.
        first_pixel = static_cast<std::uint8_t>(code);
        table->stack[--top] = first_pixel;
        if (int result = pixels.put_pixels(table->stack.data() + top, lzw_table_entries + 1 - top); result != 0)
            return result;

        // A full table is simply left as it is and codes stay 12 bits wide, so streams that delay
        // their clear code still decode.
        if (next_free < lzw_table_entries) {
            table->prefix[next_free] = static_cast<std::uint16_t>(old_code);
            table->suffix[next_free] = first_pixel;
            ++next_free;
        }
        old_code = in_code;
        // Widens as soon as the next entry would need another bit: with code size 8, after entry
        // 511 is added next_free is 512 and 10 bits are read from then on.
        if (next_free >= limit && bits < lzw_max_code_bits) {
            ++bits;
            limit *= 2;
        }
    }
}

// ---------------------------------------------------------------- files

namespace {

// The pixels of the file picture row by row from the top, margins as index
// 0; area rows are fetched as the position reaches them.
class SavePixels final : public LzwPixelSource {
public:
    SavePixels(SaveGeometry& geometry, std::uint8_t* row) : geometry_(geometry), row_(row) {}

    // Must be called before the first next_pixel, which fetches only area rows after row 0.
    int start() { return geometry_.image_height > 0 ? fetch_save_row(geometry_, 0, row_) : 0; }

    int next_pixel() override
    {
        if (row_index_ >= geometry_.file_height)
            return -1;
        int area_row = row_index_ - geometry_.pad_top;
        int area_column = column_ - geometry_.pad_left;
        int pixel = 0;
        if (area_row >= 0 && area_row < geometry_.image_height && area_column >= 0
            && area_column < geometry_.image_width)
            pixel = row_[area_column];
        // The pixel was taken from row_ before this step, because moving to the next line may
        // overwrite that buffer with the next area row.
        if (++column_ == geometry_.file_width) {
            column_ = 0;
            ++row_index_;
            int next_area_row = row_index_ - geometry_.pad_top;
            // Row 0 is excluded since start already holds it; margin rows need no fetch.
            if (next_area_row > 0 && next_area_row < geometry_.image_height) {
                // A failed fetch is returned in place of the pixel, and lzw_encode stops on it.
                if (int result = fetch_save_row(geometry_, next_area_row, row_); result != 0)
                    return result;
            }
        }
        return pixel;
    }

private:
    SaveGeometry& geometry_;
    std::uint8_t* row_;
    int row_index_ = 0;
    int column_ = 0;
};

// Output bytes go to the file in writes of 1024.
class FileBytes final : public LzwByteSink {
public:
    explicit FileBytes(int handle) : handle_(handle) {}
    int put_byte(std::uint8_t value) override
    {
        buffer_[filled_++] = value;
        return filled_ == buffer_.size() ? flush() : 0;
    }
    int flush()
    {
        bool ok = filled_ == 0 || dos_write_exact(handle_, buffer_.data(), filled_);
        filled_ = 0;
        return ok ? 0 : result_io_error;
    }

private:
    int handle_;
    std::array<std::uint8_t, 1024> buffer_{};
    std::size_t filled_ = 0;
};

} // namespace

// Everything goes out in file order, and the handle is left open for the caller. The margins are
// part of the picture: file_width and file_height are written, while the row buffer needs only
// image_width.
int write_gif(int handle, SaveGeometry& geometry)
{
    const int colors = geometry.colors;
    const int size_code = colors == 256 ? 7 : colors == 16 ? 3 : 0;
    // Two colours use code size 2, not 1, the smallest the format and lzw_decode accept.
    const int code_size = colors == 256 ? 8 : colors == 16 ? 4 : 2;
    // The top bit announces the global table and the low three bits give its size as 2 << n: 7 for
    // 256 entries, 3 for 16, 0 for 2. This must agree with the number of palette entries written
    // below.
    std::uint8_t packed = colors == 256 ? 0xD7 : colors == 16 ? (geometry.adapter_id == 4 ? 0xD3 : 0x93) : 0x80;
    std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(geometry.image_width) + 10]());
    if (!row)
        return result_out_of_memory;

    ByteWriter head;
    head.data().reserve(gif_screen_header_bytes + 768 + gif_image_descriptor_bytes);
    for (char c : {'G', 'I', 'F', '8', '7', 'a'})
        head.u8(static_cast<std::uint8_t>(c));
    head.u16(static_cast<std::uint16_t>(geometry.file_width));
    head.u16(static_cast<std::uint16_t>(geometry.file_height));
    head.u8(packed);
    head.u8(0);
    head.u8(0);
    for (int i = 0; i < colors; ++i) {
        head.u8(current_palette[i].red);
        head.u8(current_palette[i].green);
        head.u8(current_palette[i].blue);
    }
    head.u8(',');
    head.u16(0);
    head.u16(0);
    head.u16(static_cast<std::uint16_t>(geometry.file_width));
    head.u16(static_cast<std::uint16_t>(geometry.file_height));
    head.u8(static_cast<std::uint8_t>(size_code));
    if (!dos_write_exact(handle, head.data().data(), head.size()))
        return result_io_error;

    SavePixels pixels(geometry, row.get());
    if (int result = pixels.start(); result != 0)
        return result;
    FileBytes sink(handle);
    if (int result = lzw_encode(code_size, pixels, sink); result != 0)
        return result;
    // The trailer goes through the same buffer as the image data, so it lands behind it; the flush
    // then writes what remains.
    if (sink.put_byte(';') != 0 || sink.flush() != 0)
        return result_io_error;
    return result_ok;
}

// The result starts as result_no_palette, and each later check either keeps it or replaces it, so
// all paths after the open reach the single close.
int read_gif_palette(std::string_view path, int display_colors, Palette& palette)
{
    int handle = dos_open(path, DosAccess::read);
    if (handle < 0)
        return result_cannot_open;
    std::uint8_t bytes[gif_screen_header_bytes + 768];
    int result = result_no_palette;
    GifScreenHeader header;
    ByteReader reader({bytes, gif_screen_header_bytes});
    // The order matters: the reader looks at the bytes array, which is filled by the read to its
    // left.
    if (dos_read_exact(handle, bytes, gif_screen_header_bytes)
        && read_gif_screen_header_fields(reader, header) && gif_signature_is_gif(header)
        && header.has_global_table()) {
        // A file with a 128-entry table does not match a 256-colour display; the sizes must be
        // equal, not merely fit.
        int colors = header.table_colors();
        if (colors != display_colors) {
            result = result_palette_mismatch;
        } else if (dos_read_exact(handle, bytes, static_cast<std::size_t>(colors) * 3)) {
            // The table was read to the start of the same array, over the header, so entry i
            // begins at 3 * i.
            for (int i = 0; i < colors; ++i)
                palette[i] = RgbTriple{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
            result = result_ok;
        }
    }
    dos_close(handle);
    return result;
}

namespace {

class CursorBytes final : public LzwByteSource {
public:
    explicit CursorBytes(ByteCursor& cursor) : cursor_(cursor) {}
    int next_byte() override { return cursor_.next_byte(); }

private:
    ByteCursor& cursor_;
};

// Collects pixels into rows and hands each row to the sink at its picture
// row, in the order of the interlace passes when the picture has them.
class InterlacedRows final : public LzwPixelSink {
public:
    InterlacedRows(PaletteImageSink& sink, int width, int height, bool interlaced)
        : sink_(sink), width_(width), height_(height), row_buffer_(static_cast<std::size_t>(width))
    {
        if (interlaced) {
            // Start row and step of each pass. A picture of 10 rows arrives as 0, 8, then 4, then
            // 2, 6, then 1, 3, 5, 7, 9.
            passes_ = {{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
            pass_count_ = 4;
        } else {
            passes_[0] = {0, 1};
            pass_count_ = 1;
        }
        row_ = passes_[0].start;
    }

    int put_pixels(const std::uint8_t* pixels, int count) override
    {
        // A decoded string can end in mid-row or span several rows, so it is cut at row ends and
        // the remainder waits in row_buffer_. Width and height must be above zero, which
        // decode_gif_picture checks first.
        while (count > 0 && !done()) {
            int taken = std::min(count, width_ - filled_);
            std::memcpy(row_buffer_.data() + filled_, pixels, static_cast<std::size_t>(taken));
            filled_ += taken;
            pixels += taken;
            count -= taken;
            if (filled_ == width_) {
                if (int result = sink_.put_row(row_, row_buffer_.data()); result != 0)
                    return result;
                // Counted only after the sink accepts the row, so complete stays false if the sink
                // stops on the last one.
                ++rows_done_;
                filled_ = 0;
                advance();
            }
        }
        return 0;   // pixels past the picture are dropped
    }

    bool done() const { return pass_ >= pass_count_; }
    bool complete() const { return rows_done_ == height_; }

private:
    void advance()
    {
        row_ += passes_[pass_].step;
        // Low pictures have passes without rows, which are stepped over: with 3 rows, row 0 is
        // followed by 2 and then 1. The test on pass_ comes before the start is read, so passes_
        // is not indexed past its end.
        while (row_ >= height_ && ++pass_ < pass_count_)
            row_ = passes_[pass_].start;
    }

    struct Pass { int start; int step; };
    PaletteImageSink& sink_;
    int width_;
    int height_;
    std::vector<std::uint8_t> row_buffer_;
    std::array<Pass, 4> passes_{};
    int pass_count_ = 1;
    int pass_ = 0;
    int row_ = 0;
    int filled_ = 0;
    int rows_done_ = 0;
};

// Colors comes from 2 << (packed & 7), at most 256, so the 768 bytes suffice. Both callers leave
// without using the palette when ok is false.
void read_color_table(ByteCursor& cursor, int colors, Palette& palette, bool& ok)
{
    std::uint8_t bytes[768];
    ok = cursor.read(bytes, static_cast<std::size_t>(colors) * 3);
    for (int i = 0; i < colors; ++i)
        palette[i] = RgbTriple{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
}

// Skips data sub-blocks up to and including the zero length; false when
// the file ends first.
bool skip_sub_blocks(ByteCursor& cursor)
{
    for (;;) {
        const int length = cursor.next_byte();
        if (length < 0)
            return false;
        if (length == 0)
            return true;
        if (!cursor.skip(length))
            return false;
    }
}

// Walks the blocks from an introducer on to the trailer (or the end of the
// file, which many writers leave without one).
void scan_gif_blocks(ByteCursor& cursor, GifImageScan& scan)
{
    for (;;) {
        const int introducer = cursor.next_byte();
        if (introducer == ';' || introducer < 0)
            return;
        if (introducer == '!') {
            // The byte after the introducer is the extension's label; it is passed over unread, as
            // every kind of extension is skipped alike.
            if (cursor.next_byte() < 0 || !skip_sub_blocks(cursor)) {
                scan.complete = false;
                return;
            }
            continue;
        }
        std::uint8_t descriptor[gif_image_descriptor_bytes - 1];
        if (introducer != ',' || !cursor.read(descriptor, sizeof descriptor)) {
            scan.complete = false;
            return;
        }
        // Counted once its descriptor is read, so an image whose data is cut off is included
        // although complete turns false.
        ++scan.images;
        // The comma is not in this array, so the packed byte is at index 8. A value of 0x87 means
        // a local table of 3 * 256 = 768 bytes to skip.
        const std::uint8_t packed = descriptor[8];
        if (packed & 0x80) {
            scan.local_table = true;
            if (!cursor.skip(std::int64_t{3} * (2 << (packed & 7)))) {
                scan.complete = false;
                return;
            }
        }
        // The code size byte precedes the sub-blocks and must be passed first, or it would be
        // taken for a block length.
        if (cursor.next_byte() < 0 || !skip_sub_blocks(cursor)) {
            scan.complete = false;
            return;
        }
    }
}

// The screen header of a GIF87a or GIF89a file; false for any other file.
bool read_gif_start(ByteCursor& cursor, GifScreenHeader& header)
{
    std::uint8_t bytes[gif_screen_header_bytes];
    ByteReader reader(bytes);
    return cursor.read(bytes, sizeof bytes) && read_gif_screen_header_fields(reader, header)
           && gif_signature_is_gif(header);
}

// Accepts a null later_images when no count is wanted. Tables and descriptor are checked before
// begin_picture, so the sink hears nothing of a file rejected there.
int decode_gif_picture(ByteSource& source, PaletteImageSink& sink, int* later_images)
{
    ByteCursor cursor(source);
    GifScreenHeader header;
    if (!read_gif_start(cursor, header))
        return decode_unknown_type;
    const bool version_89a = !gif_signature_is_87a(header);

    Palette palette{};
    int colors = header.table_colors();
    bool ok = true;
    if (header.has_global_table()) {
        read_color_table(cursor, colors, palette, ok);
        if (!ok)
            return decode_data_ended;
    }

    // A GIF89a may put extensions (comments, graphic control, application
    // data) before its image; a GIF87a file has its image straight away.
    int introducer = cursor.next_byte();
    while (version_89a && introducer == '!') {
        if (cursor.next_byte() < 0 || !skip_sub_blocks(cursor))
            return decode_data_ended;
        introducer = cursor.next_byte();
    }
    std::uint8_t descriptor_bytes[gif_image_descriptor_bytes];
    descriptor_bytes[0] = static_cast<std::uint8_t>(introducer);
    if (introducer != ',' || !cursor.read(descriptor_bytes + 1, sizeof descriptor_bytes - 1))
        return decode_unknown_type;
    ByteReader descriptor({descriptor_bytes, sizeof descriptor_bytes});
    // Passes over the comma and the left and top position, 1 + 2 + 2 bytes; the picture is
    // delivered without its offset on the screen.
    descriptor.skip(5);
    int width = descriptor.u16();
    int height = descriptor.u16();
    std::uint8_t packed = descriptor.u8();
    if (width == 0 || height == 0)
        return result_invalid_image;
    if (packed & 0x80) {
        colors = 2 << (packed & 7);
        // The local table replaces the global one entirely; clearing first keeps global colours
        // from remaining behind a shorter local table.
        palette = Palette{};
        read_color_table(cursor, colors, palette, ok);
        if (!ok)
            return decode_data_ended;
    }

    if (version_89a && later_images) {
        // The frames after the first are counted, not decoded.
        ByteCursor after(source, cursor.position(), 4096);
        GifImageScan scan;
        if (after.next_byte() >= 0 && skip_sub_blocks(after))
            scan_gif_blocks(after, scan);
        *later_images = scan.images;
    }

    if (int result = sink.begin_picture(width, height, colors, palette); result != 0)
        return result;
    CursorBytes data(cursor);
    InterlacedRows rows(sink, width, height, (packed & 0x40) != 0);
    int result = lzw_decode(data, rows);
    // The row count decides, not the way the data ended: an end code that comes too early still
    // gives decode_data_ended. Other errors are returned even if every row has arrived.
    if (result == result_ok || result == decode_data_ended)
        return rows.complete() ? result_ok : decode_data_ended;
    return result;
}

} // namespace

int scan_gif_images(ByteSource& source, GifImageScan& scan)
{
    scan = GifImageScan{};
    ByteCursor cursor(source);
    GifScreenHeader header;
    if (!read_gif_start(cursor, header))
        return decode_unknown_type;
    // A table cut short is reported through scan.complete and not as an error, since the file has
    // already been recognised as a GIF.
    if (header.has_global_table() && !cursor.skip(std::int64_t{3} * header.table_colors())) {
        scan.complete = false;
        return result_ok;
    }
    scan_gif_blocks(cursor, scan);
    return result_ok;
}

int decode_gif(ByteSource& source, PaletteImageSink& sink)
{
    return decode_gif_picture(source, sink, nullptr);
}

int decode_gif(ByteSource& source, PaletteImageSink& sink, int& later_images)
{
    // Set before decoding, so the caller reads 0 when the file is rejected early or is a GIF87a.
    later_images = 0;
    return decode_gif_picture(source, sink, &later_images);
}
