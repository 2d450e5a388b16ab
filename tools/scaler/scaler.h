// The two-pass scaler of tgafit: the fit of the picture into the output
// frame, the tables of source positions, and the vertical and horizontal
// passes over rows of TARGA pixels (2, 3 or 4 bytes each).
//
// The tables are computed once in single precision; all pixel work is
// integer. Averaging takes the mean of each group of source pixels when
// shrinking and steps linearly between neighbours when enlarging; picking
// copies the first pixel of each group.
#pragma once

#include <cstdint>
#include <vector>

struct ScaleFrame {
    int picture_width = 0;   // the scaled picture inside the file
    int picture_height = 0;
    int margin_left = 0;
    int margin_right = 0;
    int margin_top = 0;      // rows in file order
    int margin_bottom = 0;
};

// Without keep_aspect the picture fills the whole file. With it the picture
// keeps the source's aspect ratio: full width unless that makes it taller
// than the file, then full height; centred, the odd pixel going right (or to
// the last rows).
ScaleFrame scale_frame(int source_width, int source_height, int file_width, int file_height, bool keep_aspect);

// Division by a fixed divisor through a multiply where that is exact (for
// every dividend below limit): floor(s * ceil(2^32 / d) / 2^32) = floor(s / d)
// when s * d < 2^32.
class ScaleDivider {
public:
    ScaleDivider() = default;
    ScaleDivider(std::uint32_t divisor, std::uint32_t limit)
        : divisor_(divisor), multiplier_(((std::uint64_t{1} << 32) + divisor - 1) / divisor),
          exact_(std::uint64_t{limit} * divisor < (std::uint64_t{1} << 32))
    {
    }
    std::uint32_t operator()(std::uint32_t value) const
    {
        return exact_ ? static_cast<std::uint32_t>((value * multiplier_) >> 32) : value / divisor_;
    }
    // For loops that hoist the choice: the multiply serves every dividend,
    // and for a divisor of 2 or more the multiplier fits in 32 bits.
    bool exact() const { return exact_; }
    std::uint64_t multiplier() const { return multiplier_; }
    std::uint32_t divisor() const { return divisor_; }

private:
    std::uint32_t divisor_ = 1;
    std::uint64_t multiplier_ = std::uint64_t{1} << 32;
    bool exact_ = true;
};

struct ScaleTables {
    float ratio_x = 1;   // source pixels per picture pixel
    float ratio_y = 1;
    // x_table[x] = trunc(x * ratio_x) for the picture_width pixels, plus one
    // entry closing the last range (trunc(picture_width * ratio_x), at most
    // the source width).
    std::vector<int> x_table;
    // y_table[y] = trunc((y + 1) * ratio_y): the source rows used up once
    // picture row y is made.
    std::vector<int> y_table;
    // Dividers by the sizes of the source ranges of the horizontal averaging,
    // indexed by range size.
    std::vector<ScaleDivider> x_dividers;
};

ScaleTables scale_tables(int source_width, int source_height, int picture_width, int picture_height);

// The number of consecutive entries of table from position equal to
// table[position] (counted up to count entries).
int scale_run_length(const std::vector<int>& table, int position, int count);

// Vertical pass, averaging: the channel sums of the rows of a group, added
// one row at a time, so that a group of any size needs one row of sums and
// no more. The mean is rounded down; 16-bit pixels are summed per 5-bit
// channel, and the fourth byte of 32-bit pixels becomes 0.
class ScaleRowSums {
public:
    ScaleRowSums(int width, int pixel_bytes);
    void clear();
    void add(const std::uint8_t* row);
    // The mean of the rows added since clear, in their own layout.
    void mean(std::uint8_t* out);

private:
    int width_;
    int pixel_bytes_;
    std::uint32_t count_ = 0;
    std::vector<std::uint32_t> sums_;
    std::vector<std::uint8_t> channel_means_;   // 16-bit pixels, before packing
};

// Vertical pass, enlarging: row t (0 <= t < k) of the k rows stepping from
// current towards next, pixel by pixel; equal pixels (or k = 1) are repeated.
void scale_interpolate_row(const std::uint8_t* current, const std::uint8_t* next, int k, int t, int width,
                           int pixel_bytes, std::uint8_t* out);

// Horizontal pass: a row of source_width pixels of source_bytes each to
// picture_width pixels of output_bytes each (16 bits 5-5-5 with bit 15
// clear; 24 bits B, G, R; 32 bits B, G, R, 0).
void scale_row_average(const std::uint8_t* row, int source_width, int source_bytes, const ScaleTables& tables,
                       std::uint8_t* out, int output_bytes);
void scale_row_pick(const std::uint8_t* row, int source_bytes, const ScaleTables& tables, std::uint8_t* out,
                    int output_bytes);
