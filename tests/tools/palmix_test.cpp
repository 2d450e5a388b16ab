// palmix end to end: merging, conflicts and size mismatches that change no
// file, the kinds by name, 6-bit palettes that survive, palettes that could
// not be written back in place, and files of ImageMagick that stay readable.
#include "formats/png.h"
#include "platform/dos_files.h"
#include "tests/tools/tool_fixtures.h"
#include "tools/common/tool_main.h"
#include "tools/palmerge/palmix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tool_fixtures;
using testkit::run_program;
using testkit::run_shell;
using testkit::TempDir;

namespace {

using Bytes = std::vector<std::uint8_t>;

// 48 bytes: entries first .. last - 1 coloured, the rest black.
Bytes colors16(int first, int last, std::uint8_t tint = 0)
{
    // Entry 5 becomes 15, 105, 205. The colour depends only on the entry number, so palettes built
    // from overlapping ranges agree where both are coloured; a tint of 1 turns entry 5 into 15,
    // 106, 205 and makes the same entry clash.
    Bytes colors(48, 0);
    for (int i = first; i < last; ++i) {
        colors[static_cast<std::size_t>(3 * i)] = static_cast<std::uint8_t>(10 + i);
        colors[static_cast<std::size_t>(3 * i + 1)] = static_cast<std::uint8_t>(100 + i + tint);
        colors[static_cast<std::size_t>(3 * i + 2)] = static_cast<std::uint8_t>(200 + i);
    }
    return colors;
}

Bytes some_indices(int count, int colors)
{
    // The sequence for 16 colours starts 2, 7, 12, 1, 6; the remainder keeps each index below the
    // size of the palette.
    Bytes indices;
    for (int i = 0; i < count; ++i)
        indices.push_back(static_cast<std::uint8_t>((i * 5 + 2) % colors));
    return indices;
}

// Takes the 16 colours of a PCX header, 48 bytes from offset 16. The file must have at least 64
// bytes.
Bytes header_colors(const Bytes& file) { return Bytes(file.begin() + 16, file.begin() + 64); }

} // namespace

TEST(Palmix, MergesEntriesOfSeveralFiles)
{
    TempDir dir;
    // All three files share these indices and differ only in their palettes, which is why one copy
    // of low.pcx can later stand for the unchanged part of each of them.
    const Bytes indices = some_indices(9 * 3, 16);
    testkit::write_file(dir.file("low.pcx"), four_plane_pcx(9, 3, indices, colors16(0, 8)));
    testkit::write_file(dir.file("high.pcx"), four_plane_pcx(9, 3, indices, colors16(8, 16)));
    // Entry 3 is black here and coloured in low.pcx: no conflict.
    Bytes some = colors16(8, 16);
    // This palette repeats the one of high.pcx: an entry coloured the same in two files is no
    // conflict either.
    testkit::write_file(dir.file("third.pcx"), four_plane_pcx(9, 3, indices, some));
    const Bytes before = testkit::read_file(dir.file("low.pcx"));

    auto run = run_program("palmix", {"low.pcx", "high.pcx", "third.pcx"}, dir.path().string());
    ASSERT_EQ(run.status, 0) << run.output;
    // The text fixes the order of the work: all palettes are read before the first file is
    // written.
    EXPECT_NE(run.output.find("Reading palettes...\n     LOW.PCX\n     HIGH.PCX\n     THIRD.PCX\n\n"
                              "Writing merged palette to files...\n     LOW.PCX\n     HIGH.PCX\n     THIRD.PCX\n"),
              std::string::npos)
        << run.output;
    for (const char* name : {"low.pcx", "high.pcx", "third.pcx"}) {
        const Bytes after = testkit::read_file(dir.file(name));
        // Entries 0 to 7 come from the first file and 8 to 15 from the others, so each file ends
        // with all 16 colours, including those it had as black.
        EXPECT_EQ(header_colors(after), colors16(0, 16)) << name;
        // Only the palette changed.
        EXPECT_TRUE(std::equal(after.begin() + 64, after.end(), before.begin() + 64)) << name;
    }
}

TEST(Palmix, RefusalsChangeNoFile)
{
    TempDir dir;
    const Bytes indices = some_indices(9 * 3, 16);
    testkit::write_file(dir.file("a.pcx"), four_plane_pcx(9, 3, indices, colors16(0, 8)));
    // Only entry 5 is coloured here, with a green of 106 where a.pcx has 105; one differing entry
    // is enough to refuse the merge.
    testkit::write_file(dir.file("clash.pcx"), four_plane_pcx(9, 3, indices, colors16(5, 6, 1)));
    // A 1 x 1 GIF. The flag byte 0xF7 announces a global colour table, and its low three bits, 7,
    // give 2 to the power 8 = 256 entries.
    Bytes gif = {'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0xF7, 0, 0};
    // 13 bytes of header are followed by 768 bytes of table, all 9. The image descriptor and its
    // data come after that.
    gif.resize(13 + 768, 9);
    gif.insert(gif.end(), {',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 8, 2, 0x00, 0x01, 0, ';'});
    testkit::write_file(dir.file("big.gif"), gif);
    // An 8-bit, single-plane PCX of 138 bytes: too short to hold the 256-colour palette that
    // belongs at the end of such a file.
    Bytes no_trailer(128 + 10, 0);
    no_trailer[0] = 0x0A;
    no_trailer[3] = 8;
    no_trailer[65] = 1;
    testkit::write_file(dir.file("plain.pcx"), no_trailer);
    testkit::write_file(dir.file("picture.bmp"), {1, 2, 3});
    // A PIC whose palette block is too short for its 256 colours, and a GIF
    // whose table would run past the end of the file.
    Bytes short_pic = pic_file(2, 1, {2, 3}, Bytes(768, 1));
    // The 16-bit size in front of the palette now says 48 bytes, which is room for 16 colours and
    // not for 256.
    store_u16(&short_pic[15], 48);
    testkit::write_file(dir.file("short.pic"), short_pic);
    // The table would end at byte 781; with 400 bytes, 387 of its 768 are left.
    testkit::write_file(dir.file("cut.gif"), Bytes(gif.begin(), gif.begin() + 400));
    // A valid little-endian TIFF start whose directory, at offset 8, has zero entries, so there is
    // no palette to find.
    testkit::write_file(dir.file("text.tif"), {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0});

    struct Case {
        std::vector<std::string> files;
        std::string message;
    };
    // The size is set by the first file, so in the case of big.gif and a.pcx it is A.PCX that is
    // named. A missing file is reported as such even with an unknown extension, so the open is
    // tried before the kind is judged.
    const Case cases[] = {
        {{}, "Usage: palmix filenames...\n\nSupported input file types are: PCX, GIF, TIF, PIC, VMG, and PNG.\n"},
        {{"a.pcx", "clash.pcx"}, "Cannot merge palettes due to conflicts.\n"},
        {{"big.gif", "a.pcx"}, "Different size palette found in file A.PCX\n"},
        {{"plain.pcx", "a.pcx"}, "Different size palette found in file PLAIN.PCX\n"},
        {{"a.pcx", "picture.bmp"}, "Don't know the type of file PICTURE.BMP\n"},
        {{"a.pcx", "missing.pcx"}, "Could not open MISSING.PCX\n"},
        {{"a.pcx", "missing.bmp"}, "Could not open MISSING.BMP\n"},
        {{"short.pic"}, "Don't know the type of file SHORT.PIC\n"},
        {{"cut.gif"}, "Don't know the type of file CUT.GIF\n"},
        {{"text.tif"}, "Don't know the type of file TEXT.TIF\n"},
    };
    // The copies are taken once, before the first case, and compared after the last one, so a
    // change made by any of the runs would show.
    const Bytes a = testkit::read_file(dir.file("a.pcx"));
    const Bytes clash = testkit::read_file(dir.file("clash.pcx"));
    const Bytes big = testkit::read_file(dir.file("big.gif"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto run = run_program("palmix", c.files, dir.path().string());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // The heading of the writing step must not appear: each refusal has to come while palettes
        // are still being read.
        EXPECT_EQ(run.output.find("Writing merged palette"), std::string::npos);
    }
    EXPECT_EQ(testkit::read_file(dir.file("a.pcx")), a);
    EXPECT_EQ(testkit::read_file(dir.file("clash.pcx")), clash);
    EXPECT_EQ(testkit::read_file(dir.file("big.gif")), big);
}

namespace {

constexpr uid_t unprivileged_user = 65534;

// Runs palmix in-process in a child working in the directory, as a user whom
// file permissions bind: as the superuser (as in CI) the child gives root up
// first, with the directory and its files handed to that user. Status -2
// when root could not be given up.
testkit::RunResult run_unprivileged(const std::vector<std::string>& arguments, const TempDir& dir)
{
    const bool superuser = geteuid() == 0;
    if (superuser) {
        // The files are handed over before the directory. Only what is in the directory at this
        // moment changes its owner, so the test must create its files before calling this.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (chown(entry.path().c_str(), unprivileged_user, unprivileged_user) != 0)
                return {};
        if (chown(dir.path().c_str(), unprivileged_user, unprivileged_user) != 0)
            return {};
    }
    // The pipe carries the result from the child to the parent, because an exit status alone could
    // not carry the printed text.
    int report[2];
    if (pipe(report) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        // The order matters: groups and group id have to go while the process is still root, since
        // after setuid it may no longer change them. The last call tries to become root again and
        // must fail; if it succeeds, the privileges were not really given up. Exit status 125
        // reports either case to the parent.
        if (superuser && (setgroups(0, nullptr) != 0 || setgid(unprivileged_user) != 0 ||
                          setuid(unprivileged_user) != 0 || setuid(0) == 0))
            _exit(125);
        if (chdir(dir.path().c_str()) != 0)
            _exit(126);
        std::string output;
        Console console(&output);
        // palmix runs as a function call and not as a new program, so the other user needs no
        // access to the program file.
        const int status = palmix_main(arguments, console);
        // The status goes on a line of its own in front of the output, for example "1" and then
        // the messages; the parent splits at the first newline.
        const std::string text = std::to_string(status) + "\n" + output;
        const bool sent = write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        // _exit ends the child at once, without the exit handlers and buffered output it inherited
        // from the test process, and keeps it from returning into the test.
        _exit(sent ? 0 : 1);
    }
    // The parent must close its copy of the writing end. While it is open, read never reports the
    // end of the data and the loop below would wait for ever.
    close(report[1]);
    std::string text;
    char buffer[4096];
    // Reading comes before waitpid: a child with more output than the pipe holds would block in
    // write, and the parent would wait for it in vain.
    for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    testkit::RunResult run;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 125) {
        run.status = -2;
        return run;
    }
    // Without a newline no result arrived, for example when chdir failed in the child; the default
    // result is returned then.
    const std::size_t line_end = text.find('\n');
    if (line_end == std::string::npos)
        return run;
    run.status = std::stoi(text.substr(0, line_end));
    run.output = text.substr(line_end + 1);
    return run;
}

} // namespace

TEST(Palmix, UnwritableFileStopsBeforeAnyWrite)
{
    TempDir dir;
    const Bytes indices = some_indices(9 * 3, 16);
    testkit::write_file(dir.file("a.pcx"), four_plane_pcx(9, 3, indices, colors16(0, 8)));
    testkit::write_file(dir.file("b.pcx"), four_plane_pcx(9, 3, indices, colors16(8, 16)));
    // Only the second file is read-only. a.pcx could be written, so its unchanged content at the
    // end shows that each file is tested for writing before the first one is changed.
    ASSERT_EQ(chmod(dir.file("b.pcx").c_str(), 0444), 0);
    const Bytes a = testkit::read_file(dir.file("a.pcx"));
    auto run = run_unprivileged({"a.pcx", "b.pcx"}, dir);
    // -2 is set only when root could not be given up. Root may write read-only files, so the test
    // would prove nothing in that case.
    if (run.status == -2)
        GTEST_SKIP() << "running as the superuser, and root could not be given up here";
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Could not open B.PCX\n"), std::string::npos) << run.output;
    EXPECT_EQ(testkit::read_file(dir.file("a.pcx")), a);
}

TEST(Palmix, SixBitPalettesSurvive)
{
    TempDir dir;
    // PIC colours 0-99, VMG colours 100-255; 63 is 252 in 8 bits and back.
    Bytes pic_colors(768, 0), vmg_colors(768, 0);
    // The first 300 bytes are 100 entries of 3 and go to the PIC, the rest to the VMG. Each byte
    // set is between 1 and 63, so no entry is black in the file that owns it, while the other file
    // has it all zero.
    for (std::size_t i = 0; i < 768; ++i)
        (i < 300 ? pic_colors : vmg_colors)[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 63 : 1 + i % 60);
    const Bytes indices = some_indices(4 * 3, 200);
    Bytes picture_indices;
    // The twelve indices become 4 to 59, so the values 0 and 1 do not occur in the PIC.
    for (std::uint8_t i : indices)
        picture_indices.push_back(static_cast<std::uint8_t>(i + 2));
    testkit::write_file(dir.file("a.pic"), pic_file(4, 3, picture_indices, pic_colors));
    testkit::write_file(dir.file("b.vmg"), vmg_file(4, 3, 256, indices, vmg_colors));
    auto run = run_program("palmix", {"a.pic", "b.vmg"}, dir.path().string());
    ASSERT_EQ(run.status, 0) << run.output;
    Bytes merged(768);
    for (std::size_t i = 0; i < 768; ++i)
        merged[i] = static_cast<std::uint8_t>(pic_colors[i] | vmg_colors[i]);
    const Bytes pic = testkit::read_file(dir.file("a.pic"));
    const Bytes vmg = testkit::read_file(dir.file("b.vmg"));
    // The palettes are compared as stored, in 6-bit units: 768 bytes from offset 17 in the PIC and
    // from offset 10 in the VMG. A value that came back from 8 bits changed by one would fail
    // here.
    EXPECT_EQ(Bytes(pic.begin() + 17, pic.begin() + 17 + 768), merged);
    EXPECT_EQ(Bytes(vmg.begin() + 10, vmg.begin() + 10 + 768), merged);
    // The palette is replaced in place, so the length of the file must not change.
    EXPECT_EQ(pic.size(), pic_file(4, 3, picture_indices, pic_colors).size());
}

TEST(Palmix, ImageMagickFilesKeepTheirPixels)
{
    if (!testkit::have_program("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    TempDir dir;
    const std::string cd = "cd '" + dir.path().string() + "' && ";
    // The same 256-colour picture as GIF87a, PCX and palette TIFF: one palette.
    ASSERT_EQ(run_shell(cd + "convert -seed 3 -size 23x9 plasma:fractal -colors 200 PNG8:p.png"
                             " && convert p.png GIF87:a.gif && convert p.png b.pcx"
                             " && convert p.png -type palette -depth 8 -compress none c.tif").status, 0);
    // The decoded pixels are kept from before the run, as palmix overwrites its inputs. The files
    // share one palette, so merging must leave the colours alone.
    const auto gif_pixels = imagemagick_rgb(dir.file("a.gif"));
    const auto tif_pixels = imagemagick_rgb(dir.file("c.tif"));
    auto run = run_program("palmix", {"a.gif", "b.pcx", "c.tif"}, dir.path().string());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("     C.TIF\n"), std::string::npos);
    EXPECT_EQ(imagemagick_rgb(dir.file("a.gif")), gif_pixels);
    EXPECT_EQ(imagemagick_rgb(dir.file("b.pcx")), gif_pixels);
    EXPECT_EQ(imagemagick_rgb(dir.file("c.tif")), tif_pixels);
}

TEST(Palmix, Gif89aOnlyWhenEveryImageUsesTheGlobalTable)
{
    if (!testkit::have_program("convert") || !testkit::have_program("gifsicle"))
        GTEST_SKIP() << "ImageMagick or gifsicle is not installed";
    TempDir dir;
    const std::string cd = "cd '" + dir.path().string() + "' && ";
    // Two frames of different colours: gifsicle gives the second a local table.
    ASSERT_EQ(run_shell(cd + "convert -seed 3 -size 23x9 plasma:fractal -colors 200 PNG8:p.png"
                             " && convert -seed 4 -size 23x9 plasma:fractal -colors 200 PNG8:q.png"
                             " && convert p.png GIF87:a.gif && convert q.png GIF87:b.gif && convert p.png c.pcx"
                             " && gifsicle --comment hello a.gif > one.gif"
                             " && gifsicle --comment hello a.gif b.gif > local.gif 2>/dev/null").status, 0);
    const auto pixels = imagemagick_rgb(dir.file("a.gif"));
    const Bytes local_before = testkit::read_file(dir.file("local.gif"));
    const Bytes pcx_before = testkit::read_file(dir.file("c.pcx"));

    // c.pcx comes first and is acceptable by itself, yet the refusal of the second file must leave
    // it untouched too.
    auto refused = run_program("palmix", {"c.pcx", "local.gif"}, dir.path().string());
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("Don't know the type of file LOCAL.GIF\n"), std::string::npos) << refused.output;
    EXPECT_EQ(testkit::read_file(dir.file("local.gif")), local_before);
    EXPECT_EQ(testkit::read_file(dir.file("c.pcx")), pcx_before);

    auto run = run_program("palmix", {"one.gif", "c.pcx"}, dir.path().string());
    ASSERT_EQ(run.status, 0) << run.output;
    // Both files come from p.png, so the pixels of a.gif serve as the reference for both. The
    // comment block in one.gif does not stand in the way of the merge.
    EXPECT_EQ(imagemagick_rgb(dir.file("one.gif")), pixels);
    EXPECT_EQ(imagemagick_rgb(dir.file("c.pcx")), pixels);
}

namespace {

// A palette PNG of our writer: 9 x 3 pixels of indices below `colors`, the
// palette as `colors16` gives it (or another of the same count).
Bytes png_of_ours(const TempDir& dir, const Palette& palette, int colors)
{
    // Each call writes the same made.png again and returns its bytes, so the caller has to store
    // them under another name to keep several pictures.
    const std::string path = dir.file("made.png");
    const int handle = dos_create(path);
    EXPECT_GE(handle, 0);
    PngFileWriter writer;
    const Bytes indices = some_indices(9 * 3, colors);
    // The calls go in a fixed order: begin, one put_row for each of the 3 rows from the top, then
    // finish. The handle is closed only after finish has written the end of the file.
    EXPECT_EQ(writer.begin_palette(handle, 9, 3, palette.data(), colors), 0);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(writer.put_row(indices.data() + 9 * y), 0);
    EXPECT_EQ(writer.finish(), 0);
    dos_close(handle);
    return testkit::read_file(path);
}

Palette palette_of(const Bytes& colors)
{
    // The braces set all entries to zero, so those beyond the given colours stay black; 48 bytes
    // fill entries 0 to 15.
    Palette palette{};
    for (std::size_t i = 0; i < colors.size() / 3; ++i)
        palette[i] = RgbTriple{colors[3 * i], colors[3 * i + 1], colors[3 * i + 2]};
    return palette;
}

// The same file with a tRNS chunk after its PLTE: entry 0 clear.
Bytes with_transparency(const Bytes& png)
{
    MemorySource source(png);
    PngPaletteChunk chunk;
    EXPECT_EQ(read_png_palette_chunk(source, chunk), 0);
    // The offset points at the PLTE's data. Three bytes per entry and 4 bytes of CRC lead to the
    // next chunk: 52 bytes further for 16 entries. PNG wants tRNS after PLTE and before the image
    // data, which this position satisfies.
    const auto after_plte = static_cast<std::ptrdiff_t>(chunk.offset + 3 * chunk.entries + 4);
    // A length of 1, the chunk type and a single alpha value of 0. Entries beyond those listed in
    // tRNS are opaque, so only entry 0 is clear.
    Bytes trns = {0, 0, 0, 1, 't', 'R', 'N', 'S', 0};
    // The CRC covers the type and the data, 4 + 1 bytes, but not the length in front; it is
    // appended with the highest byte first.
    const std::uint32_t crc = png_crc(trns.data() + 4, 5);
    for (int shift = 24; shift >= 0; shift -= 8)
        trns.push_back(static_cast<std::uint8_t>(crc >> shift));
    Bytes out(png.begin(), png.begin() + after_plte);
    out.insert(out.end(), trns.begin(), trns.end());
    out.insert(out.end(), png.begin() + after_plte, png.end());
    return out;
}

Bytes plte_of(const Bytes& png)
{
    MemorySource source(png);
    PngPaletteChunk chunk;
    EXPECT_EQ(read_png_palette_chunk(source, chunk), 0);
    const auto start = png.begin() + static_cast<std::ptrdiff_t>(chunk.offset);
    return Bytes(start, start + 3 * chunk.entries);
}

} // namespace

TEST(Palmix, PalettePngsGetTheMergedPlteAndKeepTheirTransparency)
{
    TempDir dir;
    testkit::write_file(dir.file("low.png"), png_of_ours(dir, palette_of(colors16(0, 8)), 16));
    testkit::write_file(dir.file("high.png"), with_transparency(png_of_ours(dir, palette_of(colors16(8, 16)), 16)));
    // Entries 4 to 11 overlap both PNGs and have the same colours there, so a PCX header palette
    // and PLTE chunks merge without conflict.
    testkit::write_file(dir.file("mid.pcx"), four_plane_pcx(9, 3, some_indices(27, 16), colors16(4, 12)));
    const Bytes high_before = testkit::read_file(dir.file("high.png"));

    auto run = run_program("palmix", {"low.png", "high.png", "mid.pcx"}, dir.path().string());
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* name : {"low.png", "high.png"}) {
        SCOPED_TRACE(name);
        const Bytes after = testkit::read_file(dir.file(name));
        EXPECT_EQ(plte_of(after), colors16(0, 16));
        // pngcheck checks every chunk's CRC.
        if (testkit::have_program("pngcheck")) {
            EXPECT_EQ(run_shell("pngcheck -q '" + dir.file(name) + "'").status, 0);
        }
    }
    // Beyond the PLTE's data and CRC the file is as it was: the tRNS chunk too.
    const Bytes high_after = testkit::read_file(dir.file("high.png"));
    ASSERT_EQ(high_after.size(), high_before.size());
    MemorySource source(high_before);
    PngPaletteChunk chunk;
    ASSERT_EQ(read_png_palette_chunk(source, chunk), 0);
    const auto plte = static_cast<std::ptrdiff_t>(chunk.offset);
    EXPECT_TRUE(std::equal(high_after.begin(), high_after.begin() + plte, high_before.begin()));
    // The comparison skips 48 bytes of palette and 4 bytes of CRC, the only part that may differ,
    // and goes on from the byte after them.
    EXPECT_TRUE(std::equal(high_after.begin() + plte + 48 + 4, high_after.end(), high_before.begin() + plte + 48 + 4));
    if (testkit::have_program("convert")) {
        EXPECT_TRUE(imagemagick_sees_transparency(dir.file("high.png")));
    }
}

TEST(Palmix, OnlyPalettePngsAreTaken)
{
    TempDir dir;
    testkit::write_file(dir.file("p16.png"), png_of_ours(dir, palette_of(colors16(0, 16)), 16));
    // The file declares 2 colours, and the size of a PNG palette is that of its PLTE, so it does
    // not fit the 16 entries of p16.png.
    testkit::write_file(dir.file("p2.png"), png_of_ours(dir, palette_of(colors16(0, 2)), 2));
    Bytes rgb = png_of_ours(dir, palette_of(colors16(0, 16)), 16);
    // 8 bytes of signature, 8 of chunk length and type, 8 of width and height and 1 of bit depth
    // come first, which puts the colour type at offset 25.
    rgb[25] = 2; // the header's colour type: RGB
    testkit::write_file(dir.file("rgb.png"), rgb);
    testkit::write_text(dir.file("text.png"), "not a picture");
    struct Case {
        std::vector<std::string> files;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"p16.png", "rgb.png"}, "Don't know the type of file RGB.PNG\n"},
        {{"p16.png", "text.png"}, "Don't know the type of file TEXT.PNG\n"},
        {{"p16.png", "p2.png"}, "Different size palette found in file P2.PNG\n"},
    };
    // p16.png is a good file and the first argument in each case, so a write made before the
    // second file was judged would change it.
    const Bytes before = testkit::read_file(dir.file("p16.png"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto run = run_program("palmix", c.files, dir.path().string());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(testkit::read_file(dir.file("p16.png")), before);
    }
}
