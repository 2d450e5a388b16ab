// The histogram pass. The 32-bit cells count every pixel; the records keep a
// count saturated at 65535, so a colour that occurs never counts 0.
#include "engine/histogram.h"

#include "platform/memory.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define NUVEK_KEY_VECTORS 1
#define NUVEK_KEY_VECTORS_TARGET
#elif defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define NUVEK_KEY_VECTORS 1
#define NUVEK_KEY_VECTORS_TARGET [[gnu::target("ssse3")]]
#endif

namespace {

// A row of three- or four-byte pixels is converted from one four-byte read
// per pixel, its channels picked by masks, where that is the faster form (a
// little-endian desktop processor, twice as fast as the byte reads); in
// WebAssembly the byte reads are faster.
#if defined(__wasm__)
constexpr bool pixel_word_reads = false;
#else
constexpr bool pixel_word_reads = std::endian::native == std::endian::little;
#endif

// The key of a pixel whose blue, green and red bytes are the low three
// bytes of `word`.
constexpr ColorKey word_key(std::uint32_t word)
{
    return static_cast<ColorKey>(((word >> 3) & 0x1F) | ((word >> 6) & 0x3E0) | ((word >> 9) & 0x7C00));
}

// Beside the table, the histogram pass counts into three more tables of the
// same size, the column picking one of the four, and adds them to it at the
// end: neighbouring pixels of one colour then increment different cells
// instead of each waiting for the increment of the one before. They come
// from the memory budget; where it has no room for them the pass counts into
// the table alone (the same counts, a little slower).
constexpr std::size_t extra_count_tables = 3;
constexpr std::size_t extra_count_bytes = sizeof(ColorCell) * extra_count_tables * color_key_count;

// One row's keys added to the four tables (to the table alone without the
// extra ones). Out of line on purpose: the pass
// around it reads rows through the row source and reports progress, and in
// the browser build a function that may hand control back to the browser
// is compiled with extra bookkeeping and, called once, never gets past the
// engine's first, plain compilation; this loop alone, called per row, is
// optimised after the first rows.
[[gnu::noinline]] void count_keys(ColorCell* cells, ColorCell* extra, const ColorKey* keys, int width)
{
    int c = 0;
    if (extra != nullptr) {
        ColorCell* second = extra;
        ColorCell* third = extra + color_key_count;
        ColorCell* fourth = extra + 2 * color_key_count;
        for (; c + 3 < width; c += 4) {
            ++cells[keys[c]];
            ++second[keys[c + 1]];
            ++third[keys[c + 2]];
            ++fourth[keys[c + 3]];
        }
    }
    for (; c < width; ++c)
        ++cells[keys[c]];
}

#if defined(NUVEK_KEY_VECTORS)
// Three- or four-byte pixels become keys eight at a time with 128-bit
// operations: WebAssembly's, or an x86-64 processor's with SSSE3's byte
// shuffle (nearly every one, checked once; the others take the four-byte
// reads). A read's first four pixels are spread one to a 32-bit lane
// (three-byte pixels) or already are (four-byte ones) and are made keys
// there; two reads give eight 16-bit keys (the keys are below 8000h, so a
// signed narrowing keeps them).
#if defined(__wasm_simd128__)
using KeyLanes = v128_t;

template <int pixel_bytes>
KeyLanes lane_keys(const std::uint8_t* at)
{
    v128_t words = wasm_v128_load(at);
    if constexpr (pixel_bytes == 3)
        words = wasm_i8x16_swizzle(words, wasm_i8x16_make(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
    return wasm_v128_or(wasm_v128_or(wasm_v128_and(wasm_u32x4_shr(words, 3), wasm_i32x4_splat(0x1F)),
                                     wasm_v128_and(wasm_u32x4_shr(words, 6), wasm_i32x4_splat(0x3E0))),
                        wasm_v128_and(wasm_u32x4_shr(words, 9), wasm_i32x4_splat(0x7C00)));
}

void store_keys(ColorKey* keys, KeyLanes first, KeyLanes second)
{
    wasm_v128_store(keys, wasm_u16x8_narrow_i32x4(first, second));
}

bool key_vectors_present() { return true; }
#else
using KeyLanes = __m128i;

template <int pixel_bytes>
NUVEK_KEY_VECTORS_TARGET KeyLanes lane_keys(const std::uint8_t* at)
{
    __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    if constexpr (pixel_bytes == 3)
        words = _mm_shuffle_epi8(words, _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(words, 3), _mm_set1_epi32(0x1F)),
                                     _mm_and_si128(_mm_srli_epi32(words, 6), _mm_set1_epi32(0x3E0))),
                        _mm_and_si128(_mm_srli_epi32(words, 9), _mm_set1_epi32(0x7C00)));
}

NUVEK_KEY_VECTORS_TARGET void store_keys(ColorKey* keys, KeyLanes first, KeyLanes second)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(keys), _mm_packs_epi32(first, second));
}

bool key_vectors_present()
{
    static const bool present = __builtin_cpu_supports("ssse3") != 0;
    return present;
}
#endif

// As far as the row holds the group's second 16-byte read, which starts
// four pixels on. Returns how many pixels it converted.
template <int pixel_bytes>
NUVEK_KEY_VECTORS_TARGET int convert_pixels_by_eight(const std::uint8_t* pixels, int width, ColorKey* keys)
{
    int c = 0;
    for (; (c + 4) * pixel_bytes + 16 <= width * pixel_bytes; c += 8)
        store_keys(keys + c, lane_keys<pixel_bytes>(pixels + c * pixel_bytes),
                   lane_keys<pixel_bytes>(pixels + (c + 4) * pixel_bytes));
    return c;
}
#endif

} // namespace

// Out of line, so that in the browser build it is a plain loop of its own and
// not part of read_key_row, which reads through the row source and so is
// compiled with the extra bookkeeping of a function that may hand control
// back to the browser.
[[gnu::noinline]] void convert_key_row(const std::uint8_t* pixels, int pixel_bytes, int width, int black_threshold,
                                       ColorKey* keys)
{
    if (pixel_bytes == 2) {
        for (int c = 0; c < width; ++c, pixels += 2)
            keys[c] = static_cast<ColorKey>((pixels[0] | (pixels[1] << 8)) & 0x7FFF);
    } else {
        int c = 0;
#if defined(NUVEK_KEY_VECTORS)
        if (key_vectors_present()) {
            c = pixel_bytes == 3 ? convert_pixels_by_eight<3>(pixels, width, keys)
                                 : convert_pixels_by_eight<4>(pixels, width, keys);
            pixels += c * pixel_bytes;
        }
#endif
        if constexpr (pixel_word_reads) {
            // One four-byte read per pixel; a row's last pixel of three bytes
            // is read by its bytes, so nothing past the row is read.
            const int whole = pixel_bytes >= 4 ? width : width - 1;
            for (; c < whole; ++c, pixels += pixel_bytes) {
                std::uint32_t word = 0;
                std::memcpy(&word, pixels, sizeof word);
                keys[c] = word_key(word);
            }
        }
        for (; c < width; ++c, pixels += pixel_bytes)
            keys[c] = word_key(static_cast<std::uint32_t>(pixels[0] | (pixels[1] << 8) | (pixels[2] << 16)));
    }
    if (black_threshold < 1)
        return;
    // All three channels <= t exactly when no channel exceeds t.
    const unsigned t = static_cast<unsigned>(std::min(black_threshold, 31));
    for (int c = 0; c < width; ++c) {
        const unsigned key = keys[c];
        if ((key >> 10) <= t && ((key >> 5) & 31) <= t && (key & 31) <= t)
            keys[c] = 0;
    }
}

int read_key_row(ColorEngine& engine, int row, std::uint8_t* pixels, ColorKey* keys)
{
    RowSource& source = *engine.source;
    const std::uint8_t* bytes = source.source_row_in_place(row);
    if (bytes == nullptr) {
        const int rc = source.read_source_row(row, pixels);
        if (rc < 0)
            return rc;
        bytes = pixels;
    }
    convert_key_row(bytes, source.pixel_bytes(), source.width(), engine.options->black_threshold, keys);
    return 0;
}

void clear_histogram(ColorEngine& engine)
{
    engine.table.fill(0);
    // With spots the mask starts empty and gains bits as pixels are met; without them every key
    // counts as inside. The spot areas must therefore be settled before this call.
    if (engine.spots_marked())
        engine.mask->clear_all();
    else
        engine.mask->set_all();
    engine.color_count = 0;
    engine.spot_color_count = 0;
}

int build_histogram(ColorEngine& engine)
{
    engine.message("Building histogram...");
    RowSource& source = *engine.source;
    const int width = source.width();
    const int height = source.height();
    const std::size_t row_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(source.pixel_bytes());
    std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[row_bytes]);
    std::unique_ptr<ColorKey[]> keys(new (std::nothrow) ColorKey[static_cast<std::size_t>(width)]);
    if (!pixels || !keys)
        return engine_out_of_memory;
    std::unique_ptr<ColorCell, BudgetRelease> extra(static_cast<ColorCell*>(conventional_allocate(extra_count_bytes)),
                                                    BudgetRelease{extra_count_bytes});
    if (extra)
        std::memset(extra.get(), 0, extra_count_bytes);

    const bool spots = engine.spots_marked();
    ColorCell* cells = engine.table.cells.get();
    for (int r = 0; r < height; ++r) {
        const int rc = read_key_row(engine, r, pixels.get(), keys.get());
        if (rc < 0)
            return rc;
        const ColorKey* row = keys.get();
        count_keys(cells, extra.get(), row, width);
        if (!spots)
            continue;
        for (int a = 0; a < engine.spots.spot_area_count; ++a) {
            const SpotArea& area = engine.spots.spot_areas[a];
            if (r < area.y || r >= area.y + area.height)
                continue;
            const int first = std::max(0, static_cast<int>(area.x));
            const int end = std::min(width, area.x + area.width);
            for (int c = first; c < end; ++c)
                engine.mask->set(row[c]);
        }
    }
    if (extra)
        for (std::size_t k = 0; k < extra_count_tables * color_key_count; ++k)
            cells[k % color_key_count] += extra.get()[k];
    return count_colors(engine);
}

int auto_combine_range(std::int32_t spot_colors)
{
    // Each limit belongs to the next step up: 999 gives 0, 1000 gives 1 and 5000 gives 4.
    if (spot_colors < 1000)
        return 0;
    if (spot_colors < 2200)
        return 1;
    if (spot_colors < 3500)
        return 2;
    if (spot_colors < 5000)
        return 3;
    return 4;
}

int count_colors(ColorEngine& engine)
{
    const ColorCell* cells = engine.table.cells.get();
    std::int32_t colors = 0;
    for (int k = 0; k < color_key_count; ++k)
        colors += cells[k] != 0;
    engine.color_count = colors;
    const bool spots = engine.spots_marked();
    if (spots) {
        // Counts distinct keys rather than pixels, as the mask has one bit per key.
        std::int32_t set = 0;
        for (std::uint8_t byte : engine.mask->bits)
            set += std::popcount(byte);
        engine.spot_color_count = set;
    } else {
        // The mask is full when no spots are marked, so counting its bits would include colours
        // that never occur.
        engine.spot_color_count = colors;
    }
    if (engine.options->combine_mode == 1)
        engine.options->combine_range = static_cast<std::int16_t>(auto_combine_range(engine.spot_color_count));

    // Records of an earlier count have to go before color_records is created anew; a picture with
    // no colours gets no new store.
    release_records(engine);
    if (colors > 0) {
        if (vm_create(engine.color_records, color_record_bytes, colors, engine.use_ems, engine.swap_drive,
                      vm_reserve_images) != 0)
            return engine_out_of_memory;
        // Set before the rows are written, so that an early return from the loop leaves the store
        // marked as live.
        engine.records_live = true;
        std::int32_t next = 0;
        // Record order: key c, then key c | 4000h; ties in the palette
        // methods are decided by it.
        for (int c = 0; c < 16384; ++c) {
            // The order is 0, 4000h, 1, 4001h and so on; the two keys of a pair differ only in the
            // top bit of red.
            for (int key : {c, c | 0x4000}) {
                // The same non-zero test as in the first pass, so next ends at colors and the
                // records fill the store exactly.
                const ColorCell count = cells[key];
                if (count == 0)
                    continue;
                ColorRecord record;
                record.key = static_cast<ColorKey>(key);
                record.red = expand_channel(key_red(record.key));
                record.green = expand_channel(key_green(record.key));
                record.blue = expand_channel(key_blue(record.key));
                record.count = record_count(count);
                record.in_spot = spot_bit(*engine.mask, record.key) ? 1 : 0;
                // The store writes from its own row buffer, so the record must be packed there
                // before vm_put_row.
                pack_color_record(record, engine.color_records.row_buffer);
                if (vm_put_row(engine.color_records, next) != 0)
                    return engine_out_of_memory;
                ++next;
            }
        }
    }

    char line[64];
    std::snprintf(line, sizeof line, "Image has %d colors.", static_cast<int>(engine.color_count));
    engine.message(line);
    if (spots) {
        std::snprintf(line, sizeof line,
                      engine.spots.spot_area_count > 1 ? "Spot areas have %d colors." : "Spot area has %d colors.",
                      static_cast<int>(engine.spot_color_count));
        engine.message(line);
    }
    return 0;
}
