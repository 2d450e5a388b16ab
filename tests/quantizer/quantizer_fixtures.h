// Small TARGA pictures for the nuvekq tests, written byte by byte.
#pragma once

#include "engine/color_types.h"
#include "platform/dos_files.h"
#include "tests/testkit/testkit.h"
#include "tools/quantizer/quantizer_run.h"
#include "tools/quantizer/row_sink.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quantizer_fixtures {

// Builds pictures in memory, encodes them as TARGA bytes and runs the quantizer on them in
// process. A test fills a Picture, usually starting from solid, and write_targa stores it with the
// header variations given in TargaOptions. quantize then opens the file, reads its header and
// passes the rows to a sink, for which MemorySink keeps copies. Picture rows count from the top,
// whatever order the file uses.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<RgbTriple> pixels; // row 0 = top
    RgbTriple& at(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

inline Picture solid(int width, int height, RgbTriple color)
{
    return Picture{width, height, std::vector<RgbTriple>(static_cast<std::size_t>(width * height), color)};
}

// image_type and the unusual depths change what the header claims, not how pixels are encoded, so
// tests can make files that contradict themselves.
struct TargaOptions {
    int depth = 24;
    bool top_first = true;
    std::uint8_t image_type = 2;
    std::uint8_t id_length = 0;
    std::vector<std::uint8_t> trailing; // bytes behind the pixel data
};

inline std::vector<std::uint8_t> targa_bytes(const Picture& picture, const TargaOptions& options = {})
{
    // The 18-byte header: width at offset 12 and height at 14, low byte first, depth at 16. Bit
    // 0x20 of the last byte marks rows stored from the top.
    std::vector<std::uint8_t> bytes = {options.id_length, 0, options.image_type, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       static_cast<std::uint8_t>(picture.width),
                                       static_cast<std::uint8_t>(picture.width >> 8),
                                       static_cast<std::uint8_t>(picture.height),
                                       static_cast<std::uint8_t>(picture.height >> 8),
                                       static_cast<std::uint8_t>(options.depth),
                                       static_cast<std::uint8_t>(options.top_first ? 0x20 : 0)};
    bytes.insert(bytes.end(), options.id_length, 'i');
    for (int row = 0; row < picture.height; ++row) {
        // Bottom-up files start with the last row; for height 3 the order is 2, 1, 0.
        int y = options.top_first ? row : picture.height - 1 - row;
        for (int x = 0; x < picture.width; ++x) {
            const RgbTriple& c = picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
            if (options.depth == 16) {
                // 16-bit pixels are stored as the 5-bit-per-channel key, low byte first.
                ColorKey key = make_key(c.red, c.green, c.blue);
                bytes.push_back(static_cast<std::uint8_t>(key));
                bytes.push_back(static_cast<std::uint8_t>(key >> 8));
            } else {
                // TARGA stores blue first; at 32 bits a fourth byte follows.
                bytes.insert(bytes.end(), {c.blue, c.green, c.red});
                if (options.depth == 32)
                    bytes.push_back(255);
            }
        }
    }
    bytes.insert(bytes.end(), options.trailing.begin(), options.trailing.end());
    return bytes;
}

inline void write_targa(const std::string& path, const Picture& picture, const TargaOptions& options = {})
{
    testkit::write_file(path, targa_bytes(picture, options));
}

// Collects the rendered rows, the palette and the EGA codes in memory.
class MemorySink final : public RowSink {
public:
    // The default limits are so large that test pictures arrive uncropped.
    explicit MemorySink(ScreenGeometry shown = {65535, 65535}) : shown_(shown) {}
    ScreenGeometry limits() const override { return shown_; }
    int begin(const OutputPicture& picture) override
    {
        // Copies the palette, so it can be examined after the run has ended.
        palette = *picture.palette;
        ega_codes = picture.ega_codes;
        rows.clear();
        return 0;
    }
    int put_row(int row, const std::uint8_t* indices, int count) override
    {
        // Rows must come from the top without gaps, as a row's position in the vector is its only
        // record.
        EXPECT_EQ(row, static_cast<int>(rows.size()));
        rows.emplace_back(indices, indices + count);
        return 0;
    }
    int finish() override { return 0; }
    void abandon() override {}

    QuantizerPalette palette{};
    std::array<std::uint8_t, 16> ega_codes{};
    std::vector<std::vector<std::uint8_t>> rows;

private:
    ScreenGeometry shown_;
};

// The picture file quantized in process with the settings, its rows going
// to the sink; the result and what the console was told.
struct Quantized {
    int result = 0;
    std::string console;
};
inline Quantized quantize(const std::string& path, QuantizerSettings settings, RowSink* sink)
{
    Quantized q;
    const int handle = dos_open(path, DosAccess::read);
    // A failed expectation is recorded but does not stop the function, so the calls below still
    // run.
    EXPECT_GE(handle, 0) << path;
    QuantizerInput input;
    EXPECT_EQ(read_quantizer_header(handle, input), 0) << path;
    Console console(&q.console);
    q.result = quantize_picture(settings, input, console, sink);
    // The file stays open until the picture has been quantized.
    dos_close(handle);
    return q;
}

} // namespace quantizer_fixtures
