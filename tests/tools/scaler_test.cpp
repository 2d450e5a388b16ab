// The multiply-for-divide of the scaler against plain division, and the
// row means against a mean computed pixel by pixel.
#include "tools/scaler/scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Dividing by multiplying may be off by one just below or at a multiple of the divisor, so the
// results are held against true division over the whole range of sums, both ends included.
TEST(ScaleDivider, MatchesDivisionForEverySumOfItsGroupSize)
{
    for (std::uint32_t divisor : {1u, 2u, 3u, 5u, 7u, 100u, 255u, 4103u, 4104u, 65535u}) {
        // The second argument is the largest sum the divider must handle: a group of that many
        // bytes, each 255.
        const ScaleDivider divide(divisor, 255u * divisor);
        // Large divisors are sampled: 65535 alone has over 16 million sums, and a step of 97
        // leaves about 172,000.
        const std::uint32_t step = divisor > 1000 ? 97 : 1;
        for (std::uint32_t sum = 0; sum <= 255u * divisor; sum += step)
            ASSERT_EQ(divide(sum), sum / divisor) << sum << " / " << divisor;
    }
}

TEST(ScaleRowSums, MeansMatchThePlainMeanInEveryLayout)
{
    const int width = 37;
    for (int pixel_bytes : {2, 3, 4})
        for (int rows : {1, 2, 3, 9, 300}) {
            SCOPED_TRACE(std::to_string(pixel_bytes) + " bytes, " + std::to_string(rows) + " rows");
            std::vector<std::vector<std::uint8_t>> data(static_cast<std::size_t>(rows),
                                                        std::vector<std::uint8_t>(static_cast<std::size_t>(width) * pixel_bytes));
            std::uint32_t seed = 99;
            for (auto& row : data)
                for (auto& b : row) {
                    // The byte is taken from bit 16 up because the low bits of such a generator
                    // repeat after a few steps. The fixed seed makes a failure repeatable.
                    seed = seed * 1103515245u + 12345u;
                    b = static_cast<std::uint8_t>(seed >> 16);
                }
            // One group of rows goes through clear, one add for each row, then mean. The 300-row
            // group gives sums up to 76,500, more than 16 bits hold.
            ScaleRowSums sums(width, pixel_bytes);
            sums.clear();
            for (const auto& row : data)
                sums.add(row.data());
            std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * pixel_bytes);
            sums.mean(out.data());
            for (int x = 0; x < width; ++x) {
                const std::size_t at = static_cast<std::size_t>(x) * pixel_bytes;
                if (pixel_bytes == 2) {
                    // A 16-bit pixel is three 5-bit channels, which must be summed apart or a
                    // carry would run into the next one. Bit 15 is expected to come out as 0.
                    int total[3] = {0, 0, 0};
                    for (const auto& row : data) {
                        const int word = row[at] | (row[at + 1] << 8);
                        for (int c = 0; c < 3; ++c)
                            total[c] += (word >> (5 * c)) & 31;
                    }
                    const int expected = (total[0] / rows) | ((total[1] / rows) << 5) | ((total[2] / rows) << 10);
                    ASSERT_EQ(out[at] | (out[at + 1] << 8), expected) << x;
                    continue;
                }
                for (int c = 0; c < pixel_bytes; ++c) {
                    int total = 0;
                    for (const auto& row : data)
                        total += row[at + static_cast<std::size_t>(c)];
                    // The fourth byte of a 32-bit pixel is not averaged but must be 0; the other
                    // means are rounded down.
                    ASSERT_EQ(out[at + static_cast<std::size_t>(c)], c == 3 ? 0 : total / rows) << x << "," << c;
                }
            }
        }
}
