// FBSNAP's run-length packets.
#include "tools/grab/snap_file.h"

#include "formats/targa.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// finish() comes after the last add() and before out is returned, because the end of the input is
// what settles the length of the last packet.
std::vector<std::uint8_t> encode(const std::vector<std::uint16_t>& pixels)
{
    std::vector<std::uint8_t> out;
    SnapEncoder encoder(out);
    for (auto pixel : pixels)
        encoder.add(pixel);
    encoder.finish();
    return out;
}

// Expands packets with the header helpers of formats/targa.h alone, so the encoder is not checked
// against itself. A packet cut short makes at() throw and the test fail.
std::vector<std::uint16_t> decode(const std::vector<std::uint8_t>& packets)
{
    std::vector<std::uint16_t> pixels;
    std::size_t at = 0;
    while (at < packets.size()) {
        std::uint8_t header = packets[at++];
        int count = targa_packet_pixels(header);
        for (int i = 0; i < count; ++i) {
            pixels.push_back(static_cast<std::uint16_t>(packets.at(at) | (packets.at(at + 1) << 8)));
            // A raw packet moves on after each pixel, a run only after its last repetition. For
            // 0x82 0x07 0x00 the index stays on the stored pixel for i = 0 and 1 and moves to the
            // next header after i = 2.
            if (!targa_packet_is_run(header) || i == count - 1)
                at += 2;
        }
    }
    return pixels;
}

std::vector<std::uint16_t> repeat(std::uint16_t pixel, int count) { return std::vector<std::uint16_t>(static_cast<std::size_t>(count), pixel); }

// Neighbours differ by one, so no two adjacent pixels form a run. 128 of them from 100 end at 227,
// the value one case below repeats.
std::vector<std::uint16_t> distinct(int count, std::uint16_t from = 100)
{
    std::vector<std::uint16_t> pixels;
    for (int i = 0; i < count; ++i)
        pixels.push_back(static_cast<std::uint16_t>(from + i));
    return pixels;
}

std::vector<std::uint16_t> operator+(std::vector<std::uint16_t> a, const std::vector<std::uint16_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The packet header bytes and pixel counts an input gives.
std::vector<std::uint8_t> headers(const std::vector<std::uint8_t>& packets)
{
    std::vector<std::uint8_t> result;
    for (std::size_t at = 0; at < packets.size();) {
        std::uint8_t header = packets[at];
        result.push_back(header);
        // One header byte, then two bytes for a run's single pixel or for each raw pixel: 0x82 is
        // followed by the next header 3 bytes on, 0x01 by one 5 bytes on.
        at += 1 + 2 * static_cast<std::size_t>(targa_packet_is_run(header) ? 1 : targa_packet_pixels(header));
    }
    return result;
}

// The low seven bits of a header are the pixel count less one and the high bit marks a run: 130
// equal pixels give 0xFF for 128 and 0x81 for 2. In "128 different then a repeat" the last raw
// pixel moves into the run, leaving 127 raw (0x7E) and a run of 2.
TEST(SnapEncoder, PacketCases)
{
    struct Case { const char* name; std::vector<std::uint16_t> pixels; std::vector<std::uint8_t> headers; };
    const Case cases[] = {
        {"raw 2 then run 3", distinct(2) + repeat(7, 3), {0x01, 0x82}},
        {"130 equal", repeat(5, 130), {0xFF, 0x81}},
        {"129 equal", repeat(5, 129), {0xFF, 0x00}},
        {"128 equal", repeat(5, 128), {0xFF}},
        {"one pixel", {9}, {0x00}},
        {"two equal", repeat(9, 2), {0x81}},
        {"run between raws", std::vector<std::uint16_t>{1, 2, 2, 3}, {0x00, 0x81, 0x00}},
        {"129 different", distinct(129), {0x7F, 0x00}},
        {"128 different then a repeat", distinct(128) + repeat(227, 1), {0x7E, 0x81}},
        {"a run right after a full raw packet", distinct(128) + repeat(7, 2), {0x7F, 0x81}},
        {"256 equal", repeat(3, 256), {0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        auto packets = encode(c.pixels);
        EXPECT_EQ(headers(packets), c.headers) << c.name;
        EXPECT_EQ(decode(packets), c.pixels) << c.name;
    }
}

TEST(SnapEncoder, RandomStreamsComeBackWhole)
{
    // The fixed seed gives the same streams in each run, so a failing round can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint16_t> pixels;
        const int length = static_cast<int>(random() % 2000);
        while (static_cast<int>(pixels.size()) < length) {
            auto pixel = static_cast<std::uint16_t>(random() % 4);
            // One draw in three may pass the 128 pixel limit, up to 299. A run of 0 adds nothing
            // and the loop simply draws again.
            int run = random() % 3 == 0 ? static_cast<int>(random() % 300) : 1;
            pixels.insert(pixels.end(), static_cast<std::size_t>(run), pixel);
        }
        auto packets = encode(pixels);
        ASSERT_EQ(decode(packets), pixels) << "round " << round;
    }
}

TEST(SnapEncoder, HeaderFields)
{
    for (bool packed : {false, true}) {
        auto bytes = snap_header(packed);
        ASSERT_EQ(bytes.size(), 18u);
        ByteReader reader(bytes);
        TargaHeader header;
        ASSERT_TRUE(read_targa_header_fields(reader, header));
        EXPECT_EQ(header.image_type, packed ? 10 : 2);
        EXPECT_EQ(header.id_length, 0);
        EXPECT_EQ(header.color_map_type, 0);
        EXPECT_EQ(header.width, 512);
        EXPECT_EQ(header.height, 486);
        EXPECT_EQ(header.pixel_depth, 16);
        // 0x20 says top row first, the low 1 counts one attribute bit.
        EXPECT_EQ(header.descriptor, 0x21);
    }
}

} // namespace
