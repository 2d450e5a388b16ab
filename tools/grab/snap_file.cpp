// Writing the board's picture as a TARGA file.
#include "tools/grab/snap_file.h"

#include "capture/fb_board.h"
#include "formats/targa.h"
#include "platform/boards/pc_bus.h"
#include "platform/dos_files.h"

// Reads the board's picture through its memory window and writes it as a TARGA file. snap_save
// creates the file, writes the header and picks write_plain or write_packed; the latter feeds
// pixels through one SnapEncoder, which appends finished packets to a vector written out in large
// pieces. In the encoder either the raw packet or the run is open, never both. Pixels go out low
// byte first.
void SnapEncoder::write_raw()
{
    // Happens when a run starts with the only pixel gathered: add has just taken it back. A packet
    // header cannot express zero pixels.
    if (raw_count_ == 0)
        return;
    out_.push_back(targa_raw_header(raw_count_));
    for (int i = 0; i < raw_count_; ++i) {
        out_.push_back(static_cast<std::uint8_t>(raw_[i]));
        out_.push_back(static_cast<std::uint8_t>(raw_[i] >> 8));
    }
    raw_count_ = 0;
}

void SnapEncoder::write_run()
{
    out_.push_back(targa_run_header(run_count_));
    out_.push_back(static_cast<std::uint8_t>(run_pixel_));
    out_.push_back(static_cast<std::uint8_t>(run_pixel_ >> 8));
    run_count_ = 0;
}

// For the pixels 5 7 7 7 9, the second 7 sends out a raw packet with 5 and opens a run of two, the
// third makes it three, and 9 sends out the run and opens a new raw packet.
void SnapEncoder::add(std::uint16_t pixel)
{
    if (run_count_ > 0) {
        if (pixel == run_pixel_ && run_count_ < 128) {
            ++run_count_;
            return;
        }
        // Also reached by an equal pixel after 128: the 129th opens a raw packet, and a 130th
        // would turn that into a new run.
        write_run();
        raw_[raw_count_++] = pixel;
        return;
    }
    // Tested before the full-packet check, so an equal pixel arriving at 128 sends out 127 and
    // starts a run.
    if (raw_count_ > 0 && pixel == raw_[raw_count_ - 1]) {
        --raw_count_;
        write_raw();
        run_pixel_ = pixel;
        run_count_ = 2;
        return;
    }
    if (raw_count_ == 128)
        write_raw();
    raw_[raw_count_++] = pixel;
}

void SnapEncoder::finish()
{
    if (run_count_ > 0)
        write_run();
    else
        write_raw();
}

std::vector<std::uint8_t> snap_header(bool packed)
{
    TargaHeader header;
    header.image_type = packed ? targa_true_color_rle : targa_true_color;
    header.width = snap_width;
    header.height = snap_height;
    header.pixel_depth = 16;
    header.descriptor = 0x21;
    ByteWriter writer;
    write_targa_header_fields(writer, header);
    return writer.data();
}

namespace {

constexpr std::size_t flush_bytes = 65536;

// Rows two at a time: a read at 2048 + 2r brings row r into the first 1024
// bytes of the window, one at 3072 + 2(r + 1) row r + 1 into the second.
bool write_plain(int handle, std::uint16_t segment)
{
    std::uint8_t rows[2048];
    // The height is even, so the pairs come out exactly. The first pass reads at 2054 and 3080 to
    // bring in rows 3 and 4; the values read are dropped, only the access counts.
    for (int row = snap_first_board_row; row < snap_first_board_row + snap_height; row += 2) {
        (void)window_read16(segment, 2048 + 2 * static_cast<std::uint32_t>(row));
        (void)window_read16(segment, 3072 + 2 * static_cast<std::uint32_t>(row + 1));
        window_read_block(segment, 0, rows, sizeof rows);
        if (!dos_write_exact(handle, rows, sizeof rows))
            return false;
    }
    return true;
}

bool write_packed(int handle, std::uint16_t segment)
{
    std::vector<std::uint8_t> packets;
    packets.reserve(flush_bytes + 1024);
    // The encoder keeps a reference to packets, and an open packet lives in the encoder itself.
    // Clearing packets between rows therefore loses nothing, and packets may run across rows.
    SnapEncoder encoder(packets);
    for (int row = snap_first_board_row; row < snap_first_board_row + snap_height; ++row) {
        (void)window_read16(segment, 2048 + 2 * static_cast<std::uint32_t>(row));
        for (int column = 0; column < snap_width; ++column)
            encoder.add(window_read16(segment, 2 * static_cast<std::uint32_t>(column)));
        if (packets.size() >= flush_bytes) {
            if (!dos_write_exact(handle, packets.data(), packets.size()))
                return false;
            packets.clear();
        }
    }
    // Must precede the last write, or the pixels of the open packet would be missing.
    encoder.finish();
    return dos_write_exact(handle, packets.data(), packets.size());
}

} // namespace

bool snap_save(const std::string& name, bool packed)
{
    int handle = dos_create_replacing(name);
    if (handle < 0)
        return false;
    const auto header = snap_header(packed);
    const std::uint16_t segment = fb_board.ev680.window_segment;
    bool written = dos_write_exact(handle, header.data(), header.size())
                   && (packed ? write_packed(handle, segment) : write_plain(handle, segment));
    // A partial file is discarded rather than closed, so the name keeps its earlier contents.
    if (!written) {
        dos_discard(handle);
        return false;
    }
    return dos_close(handle) >= 0;
}
