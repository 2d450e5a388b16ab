// Build-time font maker: turns Debian console fonts (PSF with a Unicode
// table) into the three code-page-437 fonts of the graphics library, 8 x 8,
// 8 x 14 and 8 x 20 (the 16-row glyphs placed in 20 rows), and writes them
// as a C++ source file. Codes a font lacks are taken from the next font given
// for that height, else resampled from the 16-row font; without any font the
// glyphs become outlined boxes so that the build never fails. The system's
// own marks (codes 250, 252, 253, 254) and the square-root sign 251 are put
// in here.
//
// fontgen OUTPUT.cpp [8:FILE.psf]... [14:FILE.psf]... [16:FILE.psf]...
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Glyph = std::vector<std::uint8_t>; // one byte per row

// Code page 437 in Unicode; 0 is the empty glyph.
constexpr std::array<std::uint16_t, 256> cp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640,
    0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193,
    0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026,
    0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033,
    0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040,
    0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D,
    0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A,
    0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074,
    0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC,
    0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4,
    0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF,
    0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C,
    0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584,
    0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398,
    0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7,
    0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Near shapes some fonts carry instead.
std::vector<std::uint16_t> alternatives(std::uint16_t code)
{
    switch (code) {
    case 0x25BA: return {0x25B6};
    case 0x25C4: return {0x25C0};
    case 0x2219: return {0x00B7};
    case 0x00B5: return {0x03BC};
    case 0x03A9: return {0x2126};
    case 0x00DF: return {0x03B2};
    default: return {};
    }
}

struct ConsoleFont {
    int height = 0;
    std::vector<Glyph> glyphs;
    std::map<std::uint16_t, int> by_code;
};

std::optional<ConsoleFont> read_psf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> d((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ConsoleFont font;
    std::size_t offset = 0, glyph_bytes = 0, count = 0;
    bool unicode = false, psf2 = false;
    auto le32 = [&d](std::size_t at) {
        return static_cast<std::uint32_t>(d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24);
    };
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        font.height = d[3];
        count = (d[2] & 1) ? 512 : 256;
        unicode = (d[2] & 2) != 0;
        glyph_bytes = static_cast<std::size_t>(font.height);
        offset = 4;
    } else if (d.size() >= 32 && d[0] == 0x72 && d[1] == 0xB5 && d[2] == 0x4A && d[3] == 0x86) {
        psf2 = true;
        offset = le32(8);
        unicode = (le32(12) & 1) != 0;
        count = le32(16);
        glyph_bytes = le32(20);
        font.height = static_cast<int>(le32(24));
        if (le32(28) != 8 || glyph_bytes != static_cast<std::size_t>(font.height))
            return std::nullopt; // only 8-pixel-wide fonts serve
    } else {
        return std::nullopt;
    }
    if (!unicode || font.height <= 0 || count > 4096 || offset + count * glyph_bytes > d.size())
        return std::nullopt;
    for (std::size_t g = 0; g < count; ++g)
        font.glyphs.emplace_back(d.begin() + static_cast<std::ptrdiff_t>(offset + g * glyph_bytes),
                                 d.begin() + static_cast<std::ptrdiff_t>(offset + (g + 1) * glyph_bytes));
    std::size_t at = offset + count * glyph_bytes;
    int glyph = 0;
    if (!psf2) {
        bool in_sequence = false;
        while (glyph < static_cast<int>(count) && at + 1 < d.size()) {
            const std::uint16_t u = static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
            at += 2;
            if (u == 0xFFFF) {
                ++glyph;
                in_sequence = false;
            } else if (u == 0xFFFE) {
                in_sequence = true;
            } else if (!in_sequence) {
                font.by_code.emplace(u, glyph);
            }
        }
    } else {
        bool in_sequence = false;
        while (glyph < static_cast<int>(count) && at < d.size()) {
            const std::uint8_t b = d[at];
            if (b == 0xFF) {
                ++glyph;
                ++at;
                in_sequence = false;
                continue;
            }
            if (b == 0xFE) {
                in_sequence = true;
                ++at;
                continue;
            }
            // UTF-8
            std::uint32_t u = 0;
            int more = 0;
            if (b < 0x80) u = b;
            else if ((b & 0xE0) == 0xC0) { u = b & 0x1F; more = 1; }
            else if ((b & 0xF0) == 0xE0) { u = b & 0x0F; more = 2; }
            else { u = b & 0x07; more = 3; }
            ++at;
            for (int i = 0; i < more && at < d.size(); ++i, ++at)
                u = (u << 6) | (d[at] & 0x3F);
            if (!in_sequence && u <= 0xFFFF)
                font.by_code.emplace(static_cast<std::uint16_t>(u), glyph);
        }
    }
    return font;
}

std::optional<Glyph> find(const std::vector<ConsoleFont>& fonts, std::uint16_t code)
{
    std::vector<std::uint16_t> wanted = {code};
    for (std::uint16_t a : alternatives(code))
        wanted.push_back(a);
    for (std::uint16_t u : wanted)
        for (const ConsoleFont& font : fonts)
            if (auto it = font.by_code.find(u); it != font.by_code.end())
                return font.glyphs[static_cast<std::size_t>(it->second)];
    return std::nullopt;
}

// Rows resampled to another height: output row k shows source row k x n / h.
Glyph resample(const Glyph& source, int height)
{
    Glyph out(static_cast<std::size_t>(height));
    const int n = static_cast<int>(source.size());
    for (int k = 0; k < height; ++k)
        out[static_cast<std::size_t>(k)] = source[static_cast<std::size_t>(k * n / height)];
    return out;
}

Glyph box(int height)
{
    Glyph g(static_cast<std::size_t>(height), 0);
    const int top = height >= 14 ? 2 : 1, bottom = height >= 14 ? height - 4 : height - 2;
    for (int r = top; r <= bottom; ++r)
        g[static_cast<std::size_t>(r)] = (r == top || r == bottom) ? 0x7E : 0x42;
    return g;
}

// The 8-row console fonts carry wrong shapes at the Greek letters and the
// infinity sign of code page 437 (box pieces and maths signs in their
// places), so the small font draws these codes itself.
struct OwnGlyph {
    int code;
    std::array<std::uint8_t, 8> rows;
};
constexpr OwnGlyph own_8x8[] = {
    {224, {0x00, 0x00, 0x76, 0xDC, 0xC8, 0xDC, 0x76, 0x00}}, // alpha
    {226, {0xFE, 0xC6, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0x00}}, // Gamma
    {227, {0x00, 0xFE, 0x6C, 0x6C, 0x6C, 0x6C, 0x6C, 0x00}}, // pi
    {228, {0xFE, 0xC6, 0x60, 0x30, 0x60, 0xC6, 0xFE, 0x00}}, // Sigma
    {229, {0x00, 0x00, 0x7E, 0xD8, 0xD8, 0xD8, 0x70, 0x00}}, // sigma
    {231, {0x00, 0x76, 0xDC, 0x18, 0x18, 0x18, 0x18, 0x00}}, // tau
    {232, {0xFE, 0x38, 0x6C, 0xC6, 0x6C, 0x38, 0xFE, 0x00}}, // Phi
    {233, {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0x6C, 0x38, 0x00}}, // Theta
    {234, {0x38, 0x6C, 0xC6, 0xC6, 0x6C, 0x6C, 0xEE, 0x00}}, // Omega
    {235, {0x0E, 0x18, 0x0C, 0x3E, 0x66, 0x66, 0x3C, 0x00}}, // delta
    {236, {0x00, 0x00, 0x7E, 0xDB, 0xDB, 0x7E, 0x00, 0x00}}, // infinity
    {237, {0x06, 0x0C, 0x7E, 0xDB, 0xDB, 0x7E, 0x60, 0xC0}}, // phi
    {238, {0x1E, 0x30, 0x60, 0x7E, 0x60, 0x30, 0x1E, 0x00}}, // epsilon
};

// The 14-row console fonts hold the Latin-9 OE ligature where one quarter
// belongs; the quarter and, so that the two fractions match, the half are
// resampled from the 16-row font.
bool taken_from_tall(int code, int height) { return height == 14 && (code == 171 || code == 172); }

// The raised trade-mark sign over two cells: T in the first, M in the second.
constexpr std::array<std::uint8_t, 5> mark_t = {0x7C, 0x10, 0x10, 0x10, 0x10};
constexpr std::array<std::uint8_t, 5> mark_m = {0x82, 0xC6, 0xAA, 0x92, 0x82};

Glyph raised(const std::array<std::uint8_t, 5>& rows, int height)
{
    Glyph g(static_cast<std::size_t>(height), 0);
    if (height < 14) {
        // Four rows in the upper half of a small cell: the fourth row goes.
        constexpr int kept[] = {0, 1, 2, 4};
        for (int k = 0; k < 4; ++k)
            g[static_cast<std::size_t>(k)] = rows[static_cast<std::size_t>(kept[k])];
        return g;
    }
    for (int k = 0; k < 5; ++k)
        g[static_cast<std::size_t>(2 + k)] = rows[static_cast<std::size_t>(k)];
    return g;
}

// Code 251, the square-root sign that serves as the check mark: one shape in
// every font (the console fonts draw it three ways), its stem as long as the
// cell allows: the bar, the stem, then the hook down to the base line.
Glyph square_root(int height)
{
    constexpr std::array<std::uint8_t, 4> hook = {0xEC, 0x6C, 0x3C, 0x1C};
    const int top = height >= 16 ? 2 : height >= 14 ? 1 : 0;
    const int stem = height >= 16 ? 6 : height >= 14 ? 5 : 3;
    Glyph g(static_cast<std::size_t>(height), 0);
    g[static_cast<std::size_t>(top)] = 0x0F;
    for (int k = 1; k <= stem; ++k)
        g[static_cast<std::size_t>(top + k)] = 0x0C;
    for (std::size_t k = 0; k < hook.size(); ++k)
        g[static_cast<std::size_t>(top + stem + 1) + k] = hook[k];
    return g;
}

std::optional<Glyph> own_small(int code)
{
    for (const OwnGlyph& own : own_8x8)
        if (own.code == code)
            return Glyph(own.rows.begin(), own.rows.end());
    return std::nullopt;
}

std::vector<Glyph> make_font(int height, const std::vector<ConsoleFont>& own, const std::vector<ConsoleFont>& tall,
                             int& missing)
{
    std::vector<Glyph> glyphs;
    for (int code = 0; code < 256; ++code) {
        const std::uint16_t u = cp437[static_cast<std::size_t>(code)];
        std::optional<Glyph> g;
        if (code == 0 || code == 32 || code == 255)
            g = Glyph(static_cast<std::size_t>(height), 0);
        else if (code == 252)
            g = raised(mark_t, height);
        else if (code == 253)
            g = raised(mark_m, height);
        else if (code == 251)
            g = square_root(height);
        else if (height == 8 && own_small(code))
            g = *own_small(code);
        else {
            const std::uint16_t wanted = code == 250 ? 0x00A9 : code == 254 ? 0x00AE : u;
            if (!taken_from_tall(code, height))
                g = find(own, wanted);
            if (g && static_cast<int>(g->size()) != height)
                g = resample(*g, height);
            if (!g)
                if (auto t = find(tall, wanted))
                    g = resample(*t, height);
            if (!g) {
                ++missing;
                g = box(height);
            }
        }
        glyphs.push_back(*g);
    }
    return glyphs;
}

// The 8 x 20 font: each 16-row glyph in the middle of 20 rows, so every
// stroke keeps its width. The shades, box-drawing and block characters
// (176 to 223) reach the edges of the cell, so they still join their
// neighbours: the shades repeat their pattern, the lines and blocks carry
// their first and last rows on.
Glyph place_in_twenty(const Glyph& tall, int code)
{
    constexpr int margin = 2;
    Glyph g(20, 0);
    const int n = static_cast<int>(tall.size());
    for (int r = 0; r < 20; ++r) {
        const int source = r - margin;
        int from = source;
        if (code >= 176 && code <= 178)
            from = (source + n) % n;
        else if (code >= 179 && code <= 223)
            from = std::clamp(source, 0, n - 1);
        if (from >= 0 && from < n)
            g[static_cast<std::size_t>(r)] = tall[static_cast<std::size_t>(from)];
    }
    return g;
}

void write_array(std::FILE* out, const char* name, const std::vector<Glyph>& glyphs, int height)
{
    std::fprintf(out, "extern const std::uint8_t %s[%d];\nconst std::uint8_t %s[%d] = {\n", name, 256 * height, name,
                 256 * height);
    for (std::size_t code = 0; code < glyphs.size(); ++code) {
        std::fprintf(out, "    ");
        for (std::uint8_t row : glyphs[code])
            std::fprintf(out, "0x%02X,", row);
        std::fprintf(out, " // %zu\n", code);
    }
    std::fprintf(out, "};\n\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: fontgen OUTPUT.cpp [HEIGHT:FONT.psf]...\n");
        return 2;
    }
    std::map<int, std::vector<ConsoleFont>> by_height;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto colon = argument.find(':');
        if (colon == std::string::npos)
            continue;
        const int height = std::stoi(argument.substr(0, colon));
        if (auto font = read_psf(argument.substr(colon + 1)); font && font->height == height)
            by_height[height].push_back(*font);
        else
            std::fprintf(stderr, "fontgen: %s is not a usable console font\n", argument.c_str());
    }
    const std::vector<ConsoleFont>& tall = by_height[16];
    int missing8 = 0, missing14 = 0, missing20 = 0, missing16 = 0;
    const auto f8 = make_font(8, by_height[8], tall, missing8);
    const auto f14 = make_font(14, by_height[14], tall, missing14);
    const auto f16 = make_font(16, tall, {}, missing16);
    std::vector<Glyph> f20;
    for (std::size_t code = 0; code < f16.size(); ++code)
        f20.push_back(place_in_twenty(f16[code], static_cast<int>(code)));
    missing20 = missing16;
    if (missing8 + missing14 + missing20 > 0)
        std::fprintf(stderr, "fontgen: %d, %d and %d codes drawn as boxes in the 8-, 14- and 20-row fonts\n", missing8,
                     missing14, missing20);
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr)
        return 1;
    std::fprintf(out, "// Made at build time by fontgen from the host's console fonts.\n#include <cstdint>\n\n");
    write_array(out, "gfx_glyphs_8x8", f8, 8);
    write_array(out, "gfx_glyphs_8x14", f14, 14);
    write_array(out, "gfx_glyphs_8x20", f20, 20);
    return std::fclose(out) == 0 ? 0 : 1;
}
