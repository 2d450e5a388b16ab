// The video input of the simulated boards.
#include "platform/boards/picture_source.h"

#include "formats/targa.h"
#include "platform/settings.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Only this much of a picture can reach a board (the widest EV683 rows).
constexpr int kept_width = 1024;
constexpr int kept_height = 1024;
constexpr long largest_file = 256L * 1024 * 1024;
// Larger pictures are refused rather than decoded for minutes.
constexpr int largest_side = 8192;

bool read_host_file(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& reason)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        reason = "cannot open it";
        return false;
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0) {
        reason = "cannot read it";
        return false;
    }
    long size = std::ftell(file.get());
    if (size < 0 || size > largest_file || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        reason = size > largest_file ? "it is too large" : "cannot read it";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        reason = "cannot read it";
        return false;
    }
    return true;
}

} // namespace

PictureSource PictureSource::colour_bars() { return PictureSource{}; }

PictureSource PictureSource::from_settings()
{
    PictureSource source;
    auto path = setting_text("NUVEK_VIDEO");
    if (!path)
        return source;
    std::string reason;
    if (!source.load_targa(*path, reason)) {
        std::fprintf(stderr, "NUVEK_VIDEO: %s: %s; the board shows colour bars.\n", path->c_str(), reason.c_str());
        return colour_bars();
    }
    return source;
}

bool PictureSource::load_targa(const std::string& host_path, std::string& reason)
{
    std::vector<std::uint8_t> bytes;
    return read_host_file(host_path, bytes, reason) && load_targa_bytes(bytes, reason);
}

bool PictureSource::load_targa_bytes(std::span<const std::uint8_t> bytes, std::string& reason)
{
    ByteReader reader(bytes);
    TargaHeader header;
    if (!read_targa_header_fields(reader, header)) {
        reason = "not a TARGA file";
        return false;
    }
    const bool packed = header.image_type == targa_true_color_rle;
    if (targa_check_true_color(header, true) != TargaHeaderCheck::usable) {
        reason = "not a true-colour TARGA picture of 16, 24 or 32 bits";
        return false;
    }
    if (header.width > largest_side || header.height > largest_side) {
        reason = "the picture is larger than 8192 x 8192";
        return false;
    }
    reader.seek(static_cast<std::size_t>(std::min<std::uint64_t>(targa_data_offset(header), bytes.size() + 1)));

    const int pixel_bytes = targa_pixel_bytes(header.pixel_depth);
    width_ = std::min<int>(header.width, kept_width);
    height_ = std::min<int>(header.height, kept_height);
    pixels_.assign(static_cast<std::size_t>(width_) * height_, RgbTriple{});
    const bool top_first = targa_top_first(header);
    std::uint8_t pixel[4] = {};
    int packet_left = 0;
    bool packet_run = false;
    for (int file_row = 0; file_row < header.height; ++file_row) {
        const int y = top_first ? file_row : header.height - 1 - file_row;
        for (int x = 0; x < header.width; ++x) {
            if (!packed) {
                reader.bytes(pixel, static_cast<std::size_t>(pixel_bytes));
            } else {
                if (packet_left == 0) {
                    std::uint8_t packet = reader.u8();
                    packet_left = targa_packet_pixels(packet);
                    packet_run = targa_packet_is_run(packet);
                    if (packet_run)
                        reader.bytes(pixel, static_cast<std::size_t>(pixel_bytes));
                }
                if (!packet_run)
                    reader.bytes(pixel, static_cast<std::size_t>(pixel_bytes));
                --packet_left;
            }
            if (reader.failed()) {
                reason = "the picture data is cut short";
                pixels_.clear();
                return false;
            }
            if (x < width_ && y < height_)
                pixels_[static_cast<std::size_t>(y) * width_ + x] = targa_pixel_color(pixel, pixel_bytes);
        }
    }
    return true;
}

void PictureSource::row(std::int64_t frame, int y, int count, RgbTriple* out) const
{
    if (!pixels_.empty()) {
        int copied = y >= 0 && y < height_ ? std::min(count, width_) : 0;
        if (copied > 0)
            std::copy_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_, copied, out);
        std::fill(out + copied, out + count, RgbTriple{});
        return;
    }
    // 75% bars: white, yellow, cyan, green, magenta, red, blue, black, 64
    // pixels each, drifting right by 4 pixels a frame; the bottom band of
    // rows from 448 on is a grey ramp.
    static constexpr RgbTriple bars[8] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                          {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {0, 0, 0}};
    const int drift = static_cast<int>((frame * 4) % 512);
    for (int x = 0; x < count; ++x) {
        if (y >= 448) {
            auto level = static_cast<std::uint8_t>((x * 255) / std::max(count - 1, 1));
            out[x] = RgbTriple{level, level, level};
        } else {
            out[x] = bars[((x + 512 - drift) % 512) / 64];
        }
    }
}
