// /R: the refined palette and the exact mapping never raise the error of the
// picture written, use every entry while the picture has that many colours,
// stay sorted, and leave KessaDither alone.
#include "tests/quantizer/quantizer_fixtures.h"

#include "platform/dos_files.h"
#include "tools/quantizer/quantizer_run.h"

#include <gtest/gtest.h>

namespace {

using namespace quantizer_fixtures;

// Runs the quantizer inside the test process on synthetic pictures and compares its results with
// and without /R. Each picture is written as a TARGA file into a temporary directory; quantize
// parses the option words and collects the palette and the rows of indices in a MemorySink, which
// written_error and entries_used then reduce to numbers. The pictures come from formulas and fixed
// seeds, so repeated runs see the same pixels.
MemorySink quantize(const std::string& path, const std::vector<std::string>& options)
{
    QuantizerSettings settings;
    parse_quantizer_options(settings, options);
    MemorySink sink;
    // EXPECT rather than ASSERT, because ASSERT can only leave a function that returns void. After
    // a failed run the sink is still returned and the caller's checks go on with it.
    EXPECT_EQ(quantize(path, settings, &sink).result, 0);
    return sink;
}

// The squared error of the written picture: each index shown through its
// 6-bit entry at four times its value.
std::int64_t written_error(const Picture& picture, const MemorySink& sink)
{
    std::int64_t error = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const RgbTriple& want = picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
            const RgbTriple& got = sink.palette[sink.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]];
            // Rounding to steps of 4 can leave an error that no palette removes: for 101, 150, 203
            // the nearest entry is 25, 38, 51, shown as 100, 152, 204, which costs 1 + 4 + 1 = 6
            // per pixel, or 90 for a 5 by 3 picture.
            for (int d : {want.red - 4 * got.red, want.green - 4 * got.green, want.blue - 4 * got.blue})
                error += d * d;
        }
    return error;
}

Picture two_clusters()
{
    Picture p = solid(16, 8, RgbTriple{20, 30, 40});
    // The left half keeps red in 20..27 and blue in 40..47, the right half red in 200..207 and
    // green in 158..165. The halves lie far apart, so with /P2 one entry per half is the natural
    // result.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            p.at(x, y) = x < 8 ? RgbTriple{static_cast<std::uint8_t>(20 + x), 30, static_cast<std::uint8_t>(40 + y)}
                               : RgbTriple{static_cast<std::uint8_t>(200 + y), static_cast<std::uint8_t>(150 + x), 90};
    return p;
}

Picture gradient()
{
    Picture p = solid(64, 4, RgbTriple{});
    // Red is 4 * x + y, at most 4 * 63 + 3 = 255, so it fits a byte and takes each value from 0 to
    // 255 exactly once: 256 pixels, 256 colours.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 64; ++x)
            p.at(x, y) = RgbTriple{static_cast<std::uint8_t>(4 * x + y), static_cast<std::uint8_t>(2 * x), 60};
    return p;
}

// Many colours in smooth patches with noise, as in a photograph.
Picture photo_like(unsigned seed)
{
    Picture p = solid(96, 64, RgbTriple{});
    unsigned state = seed;
    // The state is captured by reference and carries on from call to call; unsigned arithmetic
    // wraps, so a seed gives the same sequence everywhere. The result lies in -4..4.
    auto noise = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % 9) - 4;
    };
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            // A slanted, curved band pattern in 0..59. The braces below evaluate left to right, so
            // the noise goes to red, green and blue in a fixed order.
            const int wood = (x * 7 + (y * y) / 9) % 60;
            p.at(x, y) = RgbTriple{static_cast<std::uint8_t>(std::clamp(120 + wood + noise(), 0, 255)),
                                   static_cast<std::uint8_t>(std::clamp(70 + wood / 2 + y + noise(), 0, 255)),
                                   static_cast<std::uint8_t>(std::clamp(30 + x / 3 + noise(), 0, 255))};
        }
    return p;
}

int entries_used(const MemorySink& sink)
{
    std::vector<bool> used(256);
    for (const auto& row : sink.rows)
        for (std::uint8_t index : row)
            used[index] = true;
    return static_cast<int>(std::count(used.begin(), used.end(), true));
}

} // namespace

TEST(QuantizerRefine, NeverRaisesTheWrittenErrorAndKeepsTheSort)
{
    struct Case {
        const char* name;
        Picture picture;
        std::vector<std::string> method;
        bool lowers; // the method's own palette is not already the best
    };
    const Case cases[] = {
        {"two clusters, median cut", two_clusters(), {"/Am", "/P2"}, true},
        {"two clusters, popularity", two_clusters(), {"/Ap", "/P2"}, true},
        {"gradient, biased median cut", gradient(), {"/Ab", "/P4"}, false},
        {"gradient, popularity", gradient(), {"/Ap", "/P8"}, true},
        {"single colour", solid(5, 3, RgbTriple{101, 150, 203}), {"/Am", "/P4"}, true},
        {"photograph, popularity", photo_like(1), {"/Ap"}, true},
        {"photograph, combining popularity", photo_like(2), {"/Ap", "/C2"}, true},
        {"photograph, median cut, 16 colours", photo_like(3), {"/Am", "/P16"}, true},
        {"photograph, biased median cut", photo_like(4), {"/Ab"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempDir dir;
        write_targa(dir.file("pic.tga"), c.picture);
        const MemorySink plain = quantize(dir.file("pic.tga"), c.method);
        // The two runs differ in nothing but the added /R, so a change in the error comes from
        // that switch.
        std::vector<std::string> refined_options = c.method;
        refined_options.push_back("/R");
        const MemorySink refined = quantize(dir.file("pic.tga"), refined_options);
        const std::int64_t before = written_error(c.picture, plain);
        const std::int64_t after = written_error(c.picture, refined);
        EXPECT_LE(after, before);
        if (c.lowers) {
            EXPECT_LT(after, before);
        }
        // Parsed again only to learn the colour count: 2 for /P2, 256 where no /P is given.
        // Entries beyond that count are not checked for order, and neighbours of equal brightness
        // pass.
        QuantizerSettings settings;
        parse_quantizer_options(settings, c.method);
        for (std::size_t e = 1; e < static_cast<std::size_t>(settings.colours); ++e) {
            const RgbTriple& a = refined.palette[e - 1];
            const RgbTriple& b = refined.palette[e];
            EXPECT_LE(brightness(a.red, a.green, a.blue), brightness(b.red, b.green, b.blue)) << e;
        }
    }
}

TEST(QuantizerRefine, KessaDitherIsLeftAsItIs)
{
    testkit::TempDir dir;
    write_targa(dir.file("pic.tga"), gradient());
    for (const char* method : {"/Ap", "/Am"}) {
        const MemorySink plain = quantize(dir.file("pic.tga"), {method, "/T"});
        const MemorySink refined = quantize(dir.file("pic.tga"), {method, "/T", "/R"});
        EXPECT_EQ(refined.palette, plain.palette) << method;
        EXPECT_EQ(refined.rows, plain.rows) << method;
    }
}

TEST(QuantizerRefine, TheSwitchFromEitherPlace)
{
    QuantizerSettings settings;
    // The lower-case letter must work too, and the words come from the splitter used for a NUVEK
    // string.
    parse_quantizer_options(settings, split_option_words("/Am /r"));
    EXPECT_EQ(settings.refine, 1);
    QuantizerSettings from_path;
    // This argument begins with "/r" as well, so only the rest of the word can tell it from the
    // switch.
    parse_quantizer_options(from_path, {"/root/pic.tga"});
    EXPECT_EQ(from_path.refine, 0) << "a host path is a file name";
}

TEST(QuantizerRefine, UsesEveryEntryWhileThePictureHasThatManyColours)
{
    testkit::TempDir dir;
    write_targa(dir.file("pic.tga"), photo_like(9));
    for (const char* method : {"/Ap", "/Am", "/Ab"}) {
        const MemorySink plain = quantize(dir.file("pic.tga"), {method});
        const MemorySink refined = quantize(dir.file("pic.tga"), {method, "/R"});
        EXPECT_EQ(entries_used(refined), 256) << method << " (without /R: " << entries_used(plain) << ")";
    }
    // Fewer colours than entries, all on the 6-bit scale: each is an entry
    // of its own.
    Picture few = solid(20, 2, RgbTriple{});
    // Red 12 * x and blue 252 - 8 * x are multiples of 4, as is 40; x = 19 gives 228, 40, 100,
    // which is exactly the entry 57, 10, 25. A written error of 0 is therefore reachable.
    for (int x = 0; x < 20; ++x)
        few.at(x, 0) = few.at(x, 1) = RgbTriple{static_cast<std::uint8_t>(12 * x), 40, static_cast<std::uint8_t>(252 - 8 * x)};
    write_targa(dir.file("few.tga"), few);
    const MemorySink refined = quantize(dir.file("few.tga"), {"/Ap", "/P64", "/R"});
    EXPECT_EQ(entries_used(refined), 20);
    EXPECT_EQ(written_error(few, refined), 0);
}
