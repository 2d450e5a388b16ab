// PNG (uncompressed deflate blocks) and PPM writers for screen snapshots.
#include "platform/devices/frame_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// CRC-32 as PNG chunks need it, one table lookup a byte. The crc argument lets a run of bytes be
// summed in parts: pass the result of the last call as the start of the next.
std::uint32_t crc32(const std::uint8_t* bytes, std::size_t length, std::uint32_t crc = 0)
{
    // Built once, on the first call. Entry n is what eight shift steps make of n: 0x80 is shifted
    // down to 1 in seven steps and the eighth gives 0xEDB88320.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The register is inverted on the way in and again on the way out, which is what makes 0 the
    // right start and lets a result be passed back in.
    crc = ~crc;
    for (std::size_t i = 0; i < length; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// PNG numbers go high byte first, whatever the host's order: 640 becomes 00 00 02 80.
void put_be32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    // An offset, not a pointer, since the inserts below may move the vector's storage. The
    // checksum covers the type and the data but not the length before them.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, crc32(out.data() + start, out.size() - start));
}

// Turns palette indices into rows of three bytes a pixel, top row first. PNG wants a filter byte
// before each row, PPM must not have one.
std::vector<std::uint8_t> rgb_rows(const VideoFrame& frame, bool filter_bytes)
{
    std::vector<std::uint8_t> rows;
    rows.reserve(static_cast<std::size_t>(frame.width * 3 + 1) * frame.height);
    for (int r = 0; r < frame.height; ++r) {
        if (filter_bytes)
            rows.push_back(0);
        for (int c = 0; c < frame.width; ++c) {
            // A pixel is an index into triples: index 5 reads bytes 15 to 17 of the colours, so
            // these must reach as far as the highest index used.
            const std::uint8_t* rgb6 = frame.colours + frame.pixels[static_cast<std::size_t>(r) * frame.width + c] * 3;
            // Six bits to eight so that 63 is full white.
            for (int k = 0; k < 3; ++k)
                rows.push_back(static_cast<std::uint8_t>((rgb6[k] << 2) | (rgb6[k] >> 4)));
        }
    }
    return rows;
}

std::vector<std::uint8_t> png_bytes(const VideoFrame& frame)
{
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put_be32(header, static_cast<std::uint32_t>(frame.width));
    put_be32(header, static_cast<std::uint32_t>(frame.height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, no interlace
    put_chunk(out, "IHDR", header);

    const std::vector<std::uint8_t> raw = rgb_rows(frame, true);
    // The zlib header, for deflate without a preset dictionary. The two bytes read as one number
    // must divide by 31: 0x7801 is 31 * 991.
    std::vector<std::uint8_t> z = {0x78, 0x01};
    // Adler-32 over the raw rows, not over the block headers. Both sums stay below 65521 and so
    // fit 16 bits each: the bytes 0 and 255 give a = 256 and b = 257, stored as 01 01 01 00.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    std::size_t done = 0;
    do {
        // A stored block has a 16-bit length, so longer data is split. A 640 by 480 picture has
        // 922080 raw bytes: 14 full blocks and a last one of 4590.
        const std::size_t block = std::min<std::size_t>(raw.size() - done, 65535);
        const bool last = done + block == raw.size();
        z.push_back(last ? 1 : 0);
        // Length and then its complement, low byte first, unlike the PNG fields around them: 4590
        // is 0x11EE and gives EE 11 11 EE.
        z.push_back(static_cast<std::uint8_t>(block));
        z.push_back(static_cast<std::uint8_t>(block >> 8));
        z.push_back(static_cast<std::uint8_t>(~block));
        z.push_back(static_cast<std::uint8_t>(~block >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(done),
                 raw.begin() + static_cast<std::ptrdiff_t>(done + block));
        done += block;
    } while (done < raw.size());
    put_be32(z, (b << 16) | a);
    put_chunk(out, "IDAT", z);
    put_chunk(out, "IEND", {});
    return out;
}

} // namespace

int frame_write_file(const std::string& path, const VideoFrame& frame)
{
    // Checked before any file is touched, and it also keeps negative sizes out of the size
    // arithmetic.
    if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0)
        return -1;
    std::vector<std::uint8_t> bytes;
    // Just these two spellings choose PNG; a name ending in ".Png" gets a PPM.
    const bool png = path.size() >= 4 && (path.compare(path.size() - 4, 4, ".png") == 0 ||
                                          path.compare(path.size() - 4, 4, ".PNG") == 0);
    if (png) {
        bytes = png_bytes(frame);
    } else {
        const std::string header = "P6\n" + std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n255\n";
        bytes.assign(header.begin(), header.end());
        const std::vector<std::uint8_t> rows = rgb_rows(frame, false);
        bytes.insert(bytes.end(), rows.begin(), rows.end());
    }
    // Written beside the target and renamed when complete, so a failed write leaves an older
    // picture of that name as it was.
    const std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return -1;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closed even after a short write, to free the handle. Buffered bytes may reach the disk only
    // here, so a full disk can first show in this result.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return -1;
    }
    return 0;
}
