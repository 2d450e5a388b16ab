// True-colour TARGA pictures read whole into memory for the benchmarks, and
// a plain 256-colour PCX writer for their results.
#pragma once

#include "engine/color_types.h"
#include "engine/row_source.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// An uncompressed true-colour TARGA file (16, 24 or 32 bits) held whole.
class TargaPicture final : public RowSource {
public:
    // Reads the file; false with a message in `error` when it cannot be used.
    bool load(const std::string& path, std::string& error);

    int width() const override { return width_; }
    int height() const override { return height_; }
    int pixel_bytes() const override { return pixel_bytes_; }
    int read_source_row(int row, std::uint8_t* pixels) override;
    // The pixels of picture row `row` (0 = top) in the file's layout.
    const std::uint8_t* row(int row) const;

private:
    std::vector<std::uint8_t> file_;
    std::size_t data_offset_ = 0;
    int width_ = 0;
    int height_ = 0;
    int pixel_bytes_ = 0;
    bool top_first_ = false;
};

// Writes an 8-bit PCX file of one plane with a 256-colour trailer; `row`
// gives the indices of picture row y. False when the file cannot be written.
bool write_pcx_file(const std::string& path, int width, int height, const Palette& palette,
                    const std::function<const std::uint8_t*(int)>& row);

// A picture for the benchmarks: NUVEK_BENCH_PICTURE when set, else a
// 3840 x 2160 sample made once by nvsample in the temporary directory.
bool benchmark_picture(TargaPicture& picture, std::string& error);
// Its file; empty with a message in `error` when it cannot be made.
std::string benchmark_picture_path(std::string& error);
// A 24-bit sample of the size made by nvsample in the temporary directory
// (nuvek_bench_WxH.tga), once; empty with a message when it cannot be made.
std::string sample_picture_path(int width, int height, std::string& error);
