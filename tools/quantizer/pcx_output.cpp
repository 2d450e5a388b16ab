// Writing nuvekq's PCX file.
#include "tools/quantizer/pcx_output.h"

#include "formats/pcx.h"
#include "platform/dos_files.h"
#include "tools/quantizer/quantizer_errors.h"

// Turns rows of palette indices into an encoded PCX file. begin picks the layout from the colour
// count and writes the header straight to the handle; put_row then encodes each row, as one line
// or four plane lines, into a pending buffer that goes out in large blocks. complete must follow
// the last row, since it writes what is left in that buffer before any trailer, and commit comes
// after it. The palette is kept by pointer, so the caller's palette must live until complete
// returns.
PcxOutput::~PcxOutput() { abandon(); }

int PcxOutput::begin(const OutputPicture& picture)
{
    palette_ = picture.palette;
    colours_ = picture.colours;
    planar_ = picture.colours <= 16;
    // Planar lines pack eight pixels into a byte, rounded up: a width of 321 takes 41 bytes.
    line_bytes_ = planar_ ? (static_cast<std::size_t>(picture.width) + 7) / 8 : static_cast<std::size_t>(picture.width);
    plane_.assign(line_bytes_, 0);
    pending_.clear();
    // Room for a nearly full block plus one worst-case line, the most put_line needs before it
    // flushes.
    pending_.reserve(block_bytes + pcx_encoded_line_limit(line_bytes_));

    PcxHeader header;
    header.bits_per_pixel = planar_ ? 1 : 8;
    header.x_max = static_cast<std::uint16_t>(picture.width);
    header.y_max = static_cast<std::uint16_t>(picture.height);
    header.horizontal_resolution = planar_ ? 640 : 320;
    header.vertical_resolution = planar_ ? 480 : 200;
    if (planar_) {
        for (std::size_t i = 0; i < 16; ++i) {
            const RgbTriple& entry = (*palette_)[i];
            header.palette16[3 * i] = static_cast<std::uint8_t>(entry.red * 4);
            header.palette16[3 * i + 1] = static_cast<std::uint8_t>(entry.green * 4);
            header.palette16[3 * i + 2] = static_cast<std::uint8_t>(entry.blue * 4);
        }
    }
    header.planes = planar_ ? 4 : 1;
    header.bytes_per_line = static_cast<std::uint16_t>(line_bytes_);
    ByteWriter writer;
    write_pcx_header_fields(writer, header);
    return dos_write_exact(handle_, writer.data().data(), writer.size()) ? 0 : quantizer_write_error;
}

int PcxOutput::flush()
{
    if (pending_.empty())
        return 0;
    const bool written = dos_write_exact(handle_, pending_.data(), pending_.size());
    // Cleared after a failed write too, so the same bytes are not sent again.
    pending_.clear();
    return written ? 0 : quantizer_write_error;
}

int PcxOutput::put_line(const std::uint8_t* line, std::size_t length)
{
    const std::size_t at = pending_.size();
    // Grown to the encoder's worst case first, then cut to the length it returned.
    pending_.resize(at + pcx_encoded_line_limit(length));
    pending_.resize(at + pcx_encode_line(line, length, pending_.data() + at));
    return pending_.size() >= block_bytes ? flush() : 0;
}

int PcxOutput::put_row(int, const std::uint8_t* indices, int count)
{
    if (!planar_)
        return put_line(indices, static_cast<std::size_t>(count));
    for (int plane = 0; plane < 4; ++plane) {
        split_index_plane(indices, count, plane, plane_.data());
        if (int result = put_line(plane_.data(), line_bytes_); result != 0)
            return result;
    }
    return 0;
}

int PcxOutput::complete()
{
    if (int result = flush(); result != 0)
        return result;
    if (!planar_) {
        ByteWriter trailer;
        trailer.u8(pcx_palette_marker);
        // The trailer's length is fixed, the marker and 256 triples making 769 bytes, so entries
        // from colours_ on are written as black.
        for (int i = 0; i < 256; ++i) {
            RgbTriple entry = i < colours_ ? (*palette_)[static_cast<std::size_t>(i)] : RgbTriple{};
            trailer.u8(static_cast<std::uint8_t>(entry.red * 4));
            trailer.u8(static_cast<std::uint8_t>(entry.green * 4));
            trailer.u8(static_cast<std::uint8_t>(entry.blue * 4));
        }
        if (!dos_write_exact(handle_, trailer.data().data(), trailer.size()))
            return quantizer_write_error;
    }
    return 0;
}

int PcxOutput::commit()
{
    int handle = handle_;
    handle_ = -1;
    return dos_close(handle) < 0 ? quantizer_write_error : 0;
}

void PcxOutput::abandon()
{
    if (handle_ >= 0)
        dos_discard(handle_);
    handle_ = -1;
}
