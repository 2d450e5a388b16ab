// PIC writer, palette reader and decoder.
#include "formats/pic.h"

#include "formats/bit_planes.h"
#include "formats/byte_io.h"
#include "formats/format_codes.h"
#include "platform/dos_files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// The fields are read in file order without checking each one, and the reader's failed state is
// tested once at the end. The sizes add up to 17 bytes: five words and two bytes make the first
// 12, then one byte and two words make the 5 palette-info bytes.
bool read_pic_header_fields(ByteReader& reader, PicHeader& header)
{
    header.signature = reader.u16();
    header.width = reader.u16();
    header.height = reader.u16();
    header.x_offset = reader.u16();
    header.y_offset = reader.u16();
    header.plane_info = reader.u8();
    header.palette_flag = reader.u8();
    header.video_mode = reader.u8();
    header.palette_type = reader.u16();
    header.palette_size = reader.u16();
    return !reader.failed();
}

// Each channel is a two-bit level made of a high bit from bits 0-2 (blue, green, red) and a low
// bit from bits 3-5 in the same order. The value 14h has bits 2 and 4 set, so red is level 2,
// green level 1 and blue level 0.
RgbTriple pic_ega_color(std::uint8_t a)
{
    // Multiplying by 85 spreads levels 0 to 3 over the full byte range: 0, 85, 170 and 255.
    auto level = [](int two_bits) { return static_cast<std::uint8_t>(two_bits * 85); };
    return RgbTriple{level(((a & 4) >> 1) | ((a >> 5) & 1)), level((a & 2) | ((a >> 4) & 1)),
                     level(((a << 1) & 3) | ((a >> 3) & 1))};
}

// ---------------------------------------------------------------- writer

namespace {

constexpr std::uint8_t run_marker = 1;

// Packs plane lines into blocks that expand to at most 8000 bytes. Each
// block's header is written when the block is closed, at the position kept
// free for it.
class BlockPacker {
public:
    explicit BlockPacker(int handle) : handle_(handle) {}

    // Closes the block in progress, then skips 5 bytes for the new header, so packed data lands
    // directly behind it. This must run before the first pack_line, and running it again at a
    // plane change makes that plane begin in a block of its own.
    bool start_block()
    {
        if (open_ && !close_block())
            return false;
        std::int64_t position = dos_tell(handle_);
        if (position < 0 || dos_seek(handle_, position + pic_block_header_bytes, DosSeek::from_start) < 0)
            return false;
        block_start_ = position;
        // The packed size counts the header itself; the decoder adds it to the position of the
        // header's first byte to find the block's end.
        packed_size_ = pic_block_header_bytes;
        unpacked_size_ = 0;
        open_ = true;
        ++block_count_;
        return true;
    }

    // Runs never cross a block; a block that reaches 8000 bytes is closed and
    // the line goes on in a new one.
    bool pack_line(const std::uint8_t* line, int length)
    {
        int p = 0;
        while (p < length) {
            std::uint8_t value = line[p];
            // The limit is at least 1 here, because a full block is replaced as soon as it fills.
            // With 7990 bytes already in the block and 20 equal bytes to come, the first run stops
            // at 10 and the other 10 open the next block.
            int limit = std::min({length - p, pic_run_limit, pic_block_unpacked_limit - unpacked_size_});
            int k = 1;
            while (k < limit && line[p + k] == value)
                ++k;
            std::size_t before = out_.size();
            if (k == 1) {
                // A lone byte equal to the marker would be taken for the start of a run, so it is
                // written as a run of one: 1, 1, 1.
                if (value == run_marker)
                    out_.insert(out_.end(), {run_marker, 1, value});
                else
                    out_.push_back(value);
            } else if (k < 256) {
                // Lengths 2 to 255 fit the single length byte; a zero there is reserved to
                // announce a 16-bit length.
                out_.insert(out_.end(), {run_marker, static_cast<std::uint8_t>(k), value});
            } else {
                // A run of 300 bytes of value 5 becomes 1, 0, 2Ch, 1, 5, with the length low byte
                // first: 44 + 256 = 300.
                out_.insert(out_.end(), {run_marker, 0, static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8),
                                         value});
            }
            packed_size_ += static_cast<int>(out_.size() - before);
            unpacked_size_ += k;
            p += k;
            // The flush has to come before start_block, since closing a block takes the current
            // file position as the end of its data. A block filled exactly at the end of a line
            // leaves a new, empty one open.
            if (unpacked_size_ == pic_block_unpacked_limit && (!flush() || !start_block()))
                return false;
        }
        return flush();
    }

    // The last block is counted and closed only when it holds data.
    bool finish(std::int64_t count_position)
    {
        // An empty block has had nothing written, its header place was merely skipped. Seeking
        // back to its start makes the end position taken below exclude that gap.
        if (open_ && unpacked_size_ == 0) {
            --block_count_;
            open_ = false;
            if (dos_seek(handle_, block_start_, DosSeek::from_start) < 0)
                return false;
        }
        if (open_ && !close_block())
            return false;
        std::int64_t end = dos_tell(handle_);
        std::uint8_t count[2];
        store_u16(count, static_cast<std::uint16_t>(block_count_));
        // The count goes into the place left for it in the file head, and the position returns to
        // the end of the data afterwards.
        return end >= 0 && dos_seek(handle_, count_position, DosSeek::from_start) >= 0
            && dos_write_exact(handle_, count, 2) && dos_seek(handle_, end, DosSeek::from_start) >= 0;
    }

    int block_count() const { return block_count_; }

private:
    // The buffer is emptied even when the write fails; the caller gives up on false, so those
    // bytes are not tried again.
    bool flush()
    {
        bool ok = out_.empty() || dos_write_exact(handle_, out_.data(), out_.size());
        out_.clear();
        return ok;
    }

    // Expects out_ to be flushed, because the position read here is where the next block will
    // begin. The header is written back at block_start_ and the position restored to the end.
    bool close_block()
    {
        std::int64_t end = dos_tell(handle_);
        std::uint8_t header[pic_block_header_bytes];
        // Each unpacked byte costs at most 3 packed ones, so a full block stays within 24005 bytes
        // and the size fits 16 bits.
        store_u16(header, static_cast<std::uint16_t>(packed_size_));
        store_u16(header + 2, static_cast<std::uint16_t>(unpacked_size_));
        header[4] = run_marker;
        open_ = false;
        return end >= 0 && dos_seek(handle_, block_start_, DosSeek::from_start) >= 0
            && dos_write_exact(handle_, header, sizeof header) && dos_seek(handle_, end, DosSeek::from_start) >= 0;
    }

    int handle_;
    std::vector<std::uint8_t> out_;
    std::int64_t block_start_ = 0;
    int packed_size_ = 0;
    int unpacked_size_ = 0;
    bool open_ = false;
    int block_count_ = 0;
};

} // namespace

// Writes the header and palette, then each plane as a full pass over the picture, and last the
// block count. The handle must stand at the start of an empty file, because the count's position
// is taken from the size of the head alone. With 16 colours every row is fetched four times, once
// per plane.
int write_pic(int handle, SaveGeometry& geometry)
{
    const int colors = geometry.colors;
    const int planes = colors == 16 ? 4 : 1;
    const int row_bytes = geometry.file_row_bytes;
    const auto width = static_cast<std::size_t>(geometry.file_width);
    // The buffers start zeroed and fetch_save_row fills just the image part, so the left and right
    // padding keeps index 0 in every row.
    std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[width + 10]());
    std::unique_ptr<std::uint8_t[]> line(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(row_bytes) + 10]());
    std::unique_ptr<std::uint8_t[]> blank(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(row_bytes) + 10]());
    if (!row || !line || !blank)
        return result_out_of_memory;

    // Two-colour pictures carry no palette: type and size are both 0 and the block count follows
    // the 17 header bytes directly.
    const int palette_bytes = colors == 256 ? 768 : colors == 16 ? 48 : 0;
    ByteWriter head;
    head.data().reserve(pic_header_bytes + pic_palette_info_bytes + 768 + 2);
    head.u16(pic_signature);
    head.u16(static_cast<std::uint16_t>(geometry.file_width));
    head.u16(static_cast<std::uint16_t>(geometry.file_height));
    head.u16(0);
    head.u16(0);
    // The low four bits hold the bits per plane and the high four the planes less one: 08h is one
    // plane of 8 bits, 31h four planes of 1 bit, 01h one plane of 1 bit.
    head.u8(colors == 256 ? 0x08 : colors == 16 ? 0x31 : 0x01);
    head.u8(0xFF);
    head.u8(colors == 256 ? 'L' : colors == 16 ? 'M' : 'O');
    head.u16(colors == 256 ? 4 : colors == 16 ? 5 : 0);
    head.u16(static_cast<std::uint16_t>(palette_bytes));
    for (int i = 0; i < palette_bytes / 3; ++i) {
        // The file holds 6-bit values, so the low two bits are lost: 255 is stored as 63 and comes
        // back as 252 when the readers shift it up.
        head.u8(static_cast<std::uint8_t>(current_palette[i].red >> 2));
        head.u8(static_cast<std::uint8_t>(current_palette[i].green >> 2));
        head.u8(static_cast<std::uint8_t>(current_palette[i].blue >> 2));
    }
    const auto count_position = static_cast<std::int64_t>(head.size());
    head.u16(0);   // block count, written at the end
    if (!dos_write_exact(handle, head.data().data(), head.size()))
        return result_io_error;

    BlockPacker packer(handle);
    for (int plane = 0; plane < planes; ++plane) {
        if (!packer.start_block())
            return result_io_error;
        // Rows go out from the bottom up, so the bottom padding comes first and the top padding
        // last.
        for (int r = 0; r < geometry.pad_bottom; ++r)
            if (!packer.pack_line(blank.get(), row_bytes))
                return result_io_error;
        for (int r = geometry.image_height - 1; r >= 0; --r) {
            // The rows are requested in falling order; for quarter turns the band behind
            // fetch_save_row is laid out to suit that direction.
            if (int result = fetch_save_row(geometry, r, row.get() + geometry.pad_left); result != 0)
                return result;
            const std::uint8_t* out = row.get();
            if (colors != 256) {
                split_plane_line(row.get(), geometry.file_width, colors, plane, line.get(), row_bytes);
                out = line.get();
            }
            if (!packer.pack_line(out, row_bytes))
                return result_io_error;
        }
        for (int r = 0; r < geometry.pad_top; ++r)
            if (!packer.pack_line(blank.get(), row_bytes))
                return result_io_error;
    }
    return packer.finish(count_position) ? result_ok : result_io_error;
}

// ---------------------------------------------------------------- palette

int read_pic_palette(std::string_view path, int display_colors, Palette& palette)
{
    int handle = dos_open(path, DosAccess::read);
    if (handle < 0)
        return result_cannot_open;
    // The result starts as the code for a missing palette and moves to a mismatch once the flag is
    // found, so each test that fails below leaves the right code standing.
    int result = result_no_palette;
    std::uint8_t bytes[pic_header_bytes + pic_palette_info_bytes];
    std::uint8_t table[768];
    PicHeader header;
    // A PIC file of one plane matches any display other than 16 colours here; the palette size
    // test further down separates those.
    const int display_planes = display_colors == 16 ? 4 : 1;
    ByteReader reader(bytes);
    if (dos_read_exact(handle, bytes, sizeof bytes) && read_pic_header_fields(reader, header)
        && header.palette_flag == 0xFF) {
        result = result_palette_mismatch;
        if (header.planes() == display_planes) {
            if (header.palette_type == 3 && display_colors == 16) {
                if (dos_read_exact(handle, table, 16)) {
                    for (int i = 0; i < 16; ++i)
                        palette[i] = pic_ega_color(table[i]);
                    result = result_ok;
                } else {
                    result = result_no_palette;
                }
            } else if ((header.palette_type == 4 || header.palette_type == 5)
                       && header.palette_size == 3 * display_colors) {
                // The size was just matched to three bytes per display colour, so 256 colours fill
                // the 768-byte table exactly.
                if (dos_read_exact(handle, table, header.palette_size)) {
                    for (int i = 0; i < display_colors; ++i)
                        palette[i] = RgbTriple{static_cast<std::uint8_t>(table[3 * i] << 2),
                                               static_cast<std::uint8_t>(table[3 * i + 1] << 2),
                                               static_cast<std::uint8_t>(table[3 * i + 2] << 2)};
                    result = result_ok;
                } else {
                    result = result_no_palette;
                }
            }
        }
    }
    dos_close(handle);
    return result;
}

// ---------------------------------------------------------------- decoder

namespace {

// The unpacked bytes of the blocks as one stream: a run may go on past the
// end of a line (and of a plane), block headers are read as the unpacked
// sizes run out.
class PicStream {
public:
    PicStream(ByteSource& source, std::int64_t position) : cursor_(source, position, 4096) {}

    // The next count bytes into out (or dropped when out is null).
    int read(std::uint8_t* out, std::int64_t count)
    {
        while (count > 0) {
            if (pending_ > 0) {
                // A run longer than the request is split and the rest waits for the next call.
                // With 300 bytes pending and 100 wanted, 200 remain for the following lines.
                std::int64_t taken = std::min<std::int64_t>(pending_, count);
                if (out) {
                    std::memset(out, pending_value_, static_cast<std::size_t>(taken));
                    out += taken;
                }
                pending_ -= taken;
                count -= taken;
                continue;
            }
            if (produced_ >= unpacked_) {
                if (int result = next_block(); result != 0)
                    return result;
                // Going round again rather than reading on lets a block with an unpacked size of 0
                // be passed over.
                continue;
            }
            int value = cursor_.next_byte();
            if (value < 0)
                return decode_unknown_type;
            if (value != marker_) {
                if (out)
                    *out++ = static_cast<std::uint8_t>(value);
                --count;
                ++produced_;
                continue;
            }
            // A length byte of 0 means that a 16-bit length follows, low byte first. A negative
            // value marks the end of the data and is carried down to the single test of run_value.
            int run = cursor_.next_byte();
            if (run == 0) {
                int low = cursor_.next_byte();
                int high = cursor_.next_byte();
                run = low < 0 || high < 0 ? -1 : low | (high << 8);
            }
            int run_value = run < 0 ? -1 : cursor_.next_byte();
            if (run_value < 0)
                return decode_unknown_type;
            pending_ = run;
            pending_value_ = static_cast<std::uint8_t>(run_value);
            // The whole run is counted when its code is read, not as it is handed out, so
            // produced_ may reach the block's size while bytes are still pending.
            produced_ += run;
        }
        return 0;
    }

private:
    // The packed size serves to check that the block fits in the file; the position simply runs on
    // from the codes read. The marker is taken afresh from each block, so blocks may use different
    // ones.
    int next_block()
    {
        std::int64_t start = cursor_.position();
        std::uint8_t header[pic_block_header_bytes];
        if (!cursor_.read(header, sizeof header))
            return decode_unknown_type;
        if (start + load_u16(header) > cursor_.length())
            return decode_unknown_type;
        unpacked_ = load_u16(header + 2);
        marker_ = header[4];
        produced_ = 0;
        return 0;
    }

    ByteCursor cursor_;
    std::int64_t produced_ = 0;
    // Starting at 0 makes the first read load a block header before it takes any code.
    std::int64_t unpacked_ = 0;   // no block read yet
    int marker_ = 0;
    std::int64_t pending_ = 0;
    std::uint8_t pending_value_ = 0;
};

} // namespace

// Checks the header, reads the palette and hands both to the sink before any row. A 256-colour
// picture is one stream read line by line; a 16-colour one needs four streams side by side. Rows
// already given to the sink are not withdrawn when a later one fails.
int decode_pic(ByteSource& source, PaletteImageSink& sink)
{
    ByteCursor cursor(source);
    std::uint8_t bytes[pic_header_bytes + pic_palette_info_bytes];
    PicHeader header;
    if (!cursor.read(bytes, pic_header_bytes) || load_u16(bytes) != pic_signature)
        return decode_unknown_type;
    if (!cursor.read(bytes + pic_header_bytes, pic_palette_info_bytes))
        return decode_unknown_type;
    ByteReader reader(bytes);
    // The result can be ignored: all 17 bytes were read above, which is exactly what the fields
    // take.
    read_pic_header_fields(reader, header);

    int colors = 0;
    if (header.bits_per_plane() == 8)
        colors = 256;
    else if (header.bits_per_plane() == 1 && header.planes() == 4)
        colors = 16;
    if (colors == 0 || header.palette_flag != 0xFF)
        return decode_unsupported;
    const bool ega = colors == 16 && header.video_mode == 'G';
    const int palette_bytes = ega ? 16 : colors * 3;
    // Beyond refusing odd variants, this equality bounds the read below to the 768 bytes of the
    // table.
    if (header.palette_size != palette_bytes)
        return decode_unsupported;
    if (header.width == 0 || header.height == 0)
        return result_invalid_image;

    std::uint8_t table[768];
    if (!cursor.read(table, static_cast<std::size_t>(palette_bytes)))
        return decode_unknown_type;
    Palette palette{};
    for (int i = 0; i < (ega ? 16 : colors); ++i)
        palette[i] = ega ? pic_ega_color(table[i])
                         : RgbTriple{static_cast<std::uint8_t>(table[3 * i] << 2),
                                     static_cast<std::uint8_t>(table[3 * i + 1] << 2),
                                     static_cast<std::uint8_t>(table[3 * i + 2] << 2)};
    // The count is read to bring the cursor to the first block. Its value is not needed, since the
    // streams open blocks until the picture is complete.
    std::uint8_t block_count[2];
    if (!cursor.read(block_count, 2))
        return decode_unknown_type;
    if (int result = sink.begin_picture(header.width, header.height, colors, palette); result != 0)
        return result;

    const int width = header.width;
    const int height = header.height;
    const std::int64_t data_start = cursor.position();
    if (colors == 256) {
        PicStream stream(source, data_start);
        std::vector<std::uint8_t> line(static_cast<std::size_t>(width));
        for (int row = height - 1; row >= 0; --row) {
            if (int result = stream.read(line.data(), width); result != 0)
                return result;
            if (int result = sink.put_row(row, line.data()); result != 0)
                return result;
        }
        return result_ok;
    }

    // The four planes follow each other; one stream per plane, each started
    // where the planes before it end, gives the four lines of a row together.
    const int line_bytes = (width + 7) / 8;
    const std::int64_t plane_bytes = std::int64_t{line_bytes} * height;
    std::vector<PicStream> streams;
    streams.emplace_back(source, data_start);
    for (int plane = 1; plane < 4; ++plane) {
        // The copy takes over the previous plane's state, including any unfinished run, and is
        // then moved on by one plane. Plane 3 thus starts three planes in, and a file too short to
        // reach it fails here, before any row is put.
        streams.push_back(streams.back());
        if (int result = streams.back().read(nullptr, plane_bytes); result != 0)
            return result;
    }
    std::vector<std::uint8_t> lines(static_cast<std::size_t>(line_bytes) * 4);
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width));
    const std::uint8_t* plane_lines[4];
    // These pointers stay good for the whole loop because lines is not resized after this.
    for (int k = 0; k < 4; ++k)
        plane_lines[k] = lines.data() + k * line_bytes;
    for (int row = height - 1; row >= 0; --row) {
        // All four streams advance by one line per row, so they stay on the same row of their
        // planes.
        for (int k = 0; k < 4; ++k)
            if (int result = streams[static_cast<std::size_t>(k)].read(lines.data() + k * line_bytes, line_bytes);
                result != 0)
                return result;
        combine_plane_lines(plane_lines, 4, width, indices.data());
        if (int result = sink.put_row(row, indices.data()); result != 0)
            return result;
    }
    return result_ok;
}
