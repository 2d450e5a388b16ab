// Palette stacks (wrapping at 64, dropping the oldest, empty pops) and the
// negation, brightness and contrast arithmetic on hand-computed palettes.
#include "palette/palette_arithmetic.h"
#include "palette/palette_stack.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Green holds the seed itself, so palettes from different seeds below 256 differ in every entry
// and a mixed-up slot shows at once. Entry 16 of seed 7 is {23, 7, 16}.
Palette numbered(int seed)
{
    Palette p{};
    for (int i = 0; i < 256; ++i)
        p[static_cast<std::size_t>(i)] = RgbTriple{static_cast<std::uint8_t>((seed + i) & 255),
                                                   static_cast<std::uint8_t>(seed & 255), static_cast<std::uint8_t>(i)};
    return p;
}

class Stack : public ::testing::Test {
protected:
    // The store must exist before the first push or pop, and an ASSERT failing here keeps the test
    // body from running. A palette takes one row of 768 bytes, three for each of 256 entries.
    void SetUp() override { ASSERT_EQ(vm_create(stack.store, 768, palette_stack_rows, 0, '0', 0), 0); }
    void TearDown() override { vm_release(stack.store); }
    PaletteStack stack;
};

TEST_F(Stack, SixtyFivePushesKeepTheLastSixtyFourInReverse)
{
    Palette p = numbered(0);
    EXPECT_EQ(stack_pop(stack, p), palette_stack_result_empty);
    EXPECT_EQ(p, numbered(0));
    // The 65th push drops palette 1, so the pops below succeed 64 times, from 65 down to 2.
    for (int i = 1; i <= 65; ++i)
        ASSERT_EQ(stack_push(stack, numbered(i)), 0);
    for (int i = 65; i >= 2; --i) {
        ASSERT_EQ(stack_pop(stack, p), 0) << i;
        EXPECT_EQ(p, numbered(i)) << i;
    }
    EXPECT_TRUE(stack_is_empty(stack));
    EXPECT_EQ(stack_pop(stack, p), palette_stack_result_empty);
    // A pop from an empty stack leaves the caller's palette alone, so p still holds the last one
    // popped.
    EXPECT_EQ(p, numbered(2));
}

// Push and pop sequences against a model of the stack: the newest 64
// palettes, popped newest first. "+65 -65 +1 -2" is 65 pushes, 65 pops, one
// push and two pops; each push gives a new palette.
TEST_F(Stack, SequencesAgreeWithTheModel)
{
    const char* const sequences[] = {
        "+65 -65 +1 -2",      // wrapped, emptied, then one push: one palette
        "+64 -64 +1 -2",      // full, emptied, then one push
        "+70 -64 +3 -4",
        "+1 -1 +1 -2",
        "+130 -10 +20 -80",   // wrapped twice over, drained past the bottom
        "+65 -30 +40 -70",
        "+10 -3 +60 -66 +2 -3",
    };
    const auto run = [&](const std::vector<int>& steps, const std::string& name) {
        stack_clear(stack);
        std::deque<int> model;
        int next = 1;
        Palette p = numbered(0);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(name + " step " + std::to_string(i));
            for (int n = 0; n < steps[i]; ++n) {
                ASSERT_EQ(stack_push(stack, numbered(next)), 0);
                model.push_back(next++);
                if (model.size() > palette_stack_rows)
                    model.pop_front();
            }
            for (int n = 0; n < -steps[i]; ++n) {
                const Palette before = p;
                if (model.empty()) {
                    EXPECT_EQ(stack_pop(stack, p), palette_stack_result_empty) << "pop " << n;
                    EXPECT_EQ(p, before);
                } else {
                    EXPECT_EQ(stack_pop(stack, p), 0) << "pop " << n;
                    EXPECT_EQ(p, numbered(model.back())) << "pop " << n;
                    model.pop_back();
                }
            }
            EXPECT_EQ(stack_is_empty(stack), model.empty());
        }
    };
    for (const char* sequence : sequences) {
        std::vector<int> steps;
        std::istringstream words(sequence);
        for (int step = 0; words >> step;)
            steps.push_back(step);
        run(steps, sequence);
    }
    // And random runs of a fixed seed.
    std::mt19937 random(24);
    for (int r = 0; r < 20; ++r) {
        std::vector<int> steps;
        for (int i = 0; i < 12; ++i) {
            const int count = std::uniform_int_distribution<int>(1, 80)(random);
            steps.push_back(i % 2 == 0 ? count : -count);
        }
        run(steps, "random run " + std::to_string(r));
    }
}

TEST_F(Stack, PushesAndPopsInterleavedAcrossTheWrap)
{
    Palette p{};
    for (int i = 0; i < 70; ++i)
        ASSERT_EQ(stack_push(stack, numbered(i)), 0);
    ASSERT_EQ(stack_pop(stack, p), 0);
    EXPECT_EQ(p, numbered(69));
    ASSERT_EQ(stack_push(stack, numbered(100)), 0);
    ASSERT_EQ(stack_pop(stack, p), 0);
    EXPECT_EQ(p, numbered(100));
    ASSERT_EQ(stack_pop(stack, p), 0);
    EXPECT_EQ(p, numbered(68));
    stack_clear(stack);
    EXPECT_EQ(stack_pop(stack, p), palette_stack_result_empty);
}

TEST(PaletteArithmetic, NegateTwiceRestoresAndKeepsOutsideTheRange)
{
    const Palette original = numbered(7);
    Palette p = original;
    // Both ends of the range are included. Entry 16 goes from {23, 7, 16} to {232, 248, 239}, and
    // entry 15 just below must not change.
    negate_entries(p, 16, 255);
    EXPECT_EQ(p[15], original[15]);
    EXPECT_EQ(p[16], (RgbTriple{static_cast<std::uint8_t>(255 - 23), 255 - 7, 255 - 16}));
    negate_entries(p, 16, 255);
    EXPECT_EQ(p, original);
}

TEST(PaletteArithmetic, BrightnessClampsEachChannel)
{
    Palette base{};
    base[0] = RgbTriple{0, 128, 255};
    base[1] = RgbTriple{10, 250, 4};
    struct Case {
        int offset;
        RgbTriple e0, e1;
    };
    for (const Case& c : {Case{4, {4, 132, 255}, {14, 254, 8}}, Case{-8, {0, 120, 247}, {2, 242, 0}},
                          Case{256, {255, 255, 255}, {255, 255, 255}}, Case{-256, {0, 0, 0}, {0, 0, 0}}}) {
        Palette p = base;
        // Entry 2 is zero in base, so copying the whole of base into p would be caught here.
        p[2] = RgbTriple{1, 2, 3};
        apply_brightness(p, base, c.offset, 0, 1);
        EXPECT_EQ(p[0], c.e0) << c.offset;
        EXPECT_EQ(p[1], c.e1) << c.offset;
        EXPECT_EQ(p[2], (RgbTriple{1, 2, 3})) << "outside the range";
    }
}

// Red spans 100 ... 200 over entries 0-2; green is flat; blue spans 0 ... 10.
TEST(PaletteArithmetic, ContrastStretchesSqueezesAndReverses)
{
    Palette base{};
    base[0] = RgbTriple{100, 50, 0};
    base[1] = RgbTriple{150, 50, 5};
    base[2] = RgbTriple{200, 50, 10};
    base[3] = RgbTriple{9, 9, 9};
    struct Case {
        int step;
        RgbTriple e0, e1, e2;
    };
    const Case cases[] = {
        // +16: red scale 1160, new low 92; blue scale 2600, new low 0 (clamped).
        {16, {92, 50, 0}, {150, 50, 13}, {208, 50, 26}},
        // -8: red scale 920, low 104; blue: new span 2, scale 200, low 4.
        {-8, {104, 50, 4}, {150, 50, 5}, {196, 50, 6}},
        // -200: red's span goes to -100 (scale -1000), reversed from low 200;
        // blue's to -190 from low 100, its top end clamped at 0.
        {-200, {200, 50, 100}, {150, 50, 5}, {100, 50, 0}},
    };
    // The span grows by the step and the low end drops by half of it. For red at +16 the middle
    // entry is 92 + 50 * 1160 / 1000 = 150. Green has a span of zero, which can't be divided by,
    // and keeps its value.
    for (const Case& c : cases) {
        Palette p{};
        apply_contrast(p, base, c.step, 0, 2);
        EXPECT_EQ(p[0], c.e0) << c.step;
        EXPECT_EQ(p[1], c.e1) << c.step;
        EXPECT_EQ(p[2], c.e2) << c.step;
        // Entry 3 is outside the range but still arrives from base, although p started as zeros.
        // apply_brightness differs: it leaves such entries of p as they were.
        EXPECT_EQ(p[3], base[3]) << c.step;
    }
}

} // namespace
