// Saving and loading a 3840 x 2160 picture: the rotated row fetch from the
// row store against reading one image row per output pixel, the TARGA packet coder and
// decoder, the PCX line coder, and whole saves as PCX, GIF and PNG.
#include "formats/file_dispatch.h"
#include "formats/pcx.h"
#include "formats/save_geometry.h"
#include "formats/source_image.h"
#include "formats/targa.h"
#include "platform/dos_files.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int width = 3840;
constexpr int height = 2160;

// Index rows with smooth areas and noise, like a reduced photograph.
class PictureRows : public IndexRows {
public:
    // The seed is fixed, so every run codes the same picture and the file sizes can be compared.
    PictureRows() : pixels_(std::size_t(width) * height)
    {
        std::uint32_t state = 7;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // A linear congruential step that relies on unsigned wrap-around. It runs for
                // every pixel, also where the smooth value is taken.
                state = state * 1103515245u + 12345u;
                // The value is constant over blocks of 64 x 48 pixels, which gives the coders
                // runs: x = 640, y = 480 gives 10 * 7 + 10 * 13 = 200. The mask wraps larger sums
                // into a byte.
                int base = ((x / 64) * 7 + (y / 48) * 13) & 255;
                // Three bits of the state pick about one pixel in eight as noise, and its value
                // comes from the top eight bits, which the choice does not use.
                pixels_[std::size_t(y) * width + x] = static_cast<std::uint8_t>((state >> 16) % 8 == 0 ? state >> 24 : base);
            }
    }
    // The pointer leads into the picture itself, not to a copy, so it stays valid as long as the
    // object does.
    const std::uint8_t* index_row(std::int32_t row) override { return &pixels_[std::size_t(row) * width]; }

private:
    std::vector<std::uint8_t> pixels_;
};

PictureRows& picture()
{
    static PictureRows rows;
    return rows;
}

// The same picture in a row store, as the program keeps `palette_image`.
VmIndexRows& stored_picture()
{
    // The store is declared first because the initialiser of `rows` fills it and then wraps it.
    // Both are static, so the filling happens once, on the first call.
    static VmStore store;
    static VmIndexRows rows = [] {
        if (vm_create(store, width, height, 1, '0', 0) != 0)
            std::abort();
        for (int y = 0; y < height; ++y) {
            // A row enters the store in two steps: it is copied into the store's row buffer, then
            // vm_put_row files that buffer as row y.
            std::copy_n(picture().index_row(y), width, store.row_buffer);
            if (vm_put_row(store, y) != 0)
                std::abort();
        }
        return VmIndexRows(store);
    }();
    return rows;
}

// Prepares a save of the whole picture at its own size with the given rotation. The source, area
// and rotation are filled in before setup_save_geometry runs; callers then take the output size
// from the geometry instead of assuming width x height.
SaveGeometry geometry_for(int rotate)
{
    SaveGeometry geometry;
    geometry.image = &stored_picture();
    geometry.area = SaveArea{0, 0, width, height};
    geometry.rotate_type = static_cast<std::int16_t>(rotate);
    setup_save_geometry(geometry, width, height, width, height);
    return geometry;
}

void BM_FetchSaveRow(benchmark::State& state)
{
    for (auto _ : state) {
        // The geometry is rebuilt each round, so no state from the previous pass carries over; its
        // setup is part of the time.
        SaveGeometry geometry = geometry_for(static_cast<int>(state.range(0)));
        std::vector<std::uint8_t> row(geometry.image_width);
        for (int r = 0; r < geometry.image_height; ++r)
            benchmark::DoNotOptimize(fetch_save_row(geometry, r, row.data()));
    }
    // Every rotation moves the same number of pixels, so the three rates compare directly.
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_FetchSaveRow)->Arg(rotate_none)->Arg(rotate_90)->Arg(rotate_270)->Unit(benchmark::kMillisecond);

// A quarter turn as one image row per output pixel; the first 64 output rows
// only, since the whole picture would take minutes.
void BM_QuarterTurnRowPerPixel(benchmark::State& state)
{
    constexpr int rows = 64;
    for (auto _ : state) {
        std::vector<std::uint8_t> out(height);
        // Output row r is column r of the picture read from the bottom up: i = 0 takes row 2159
        // and i = 2159 takes row 0, a clockwise quarter turn. Each of the 64 x 2160 = 138,240
        // pixels costs a row fetch.
        for (int r = 0; r < rows; ++r)
            for (int i = 0; i < height; ++i)
                out[i] = stored_picture().index_row(height - 1 - i)[r];
        benchmark::DoNotOptimize(out.data());
    }
    // Only the 64 rows are counted, which keeps the rate comparable with BM_FetchSaveRow.
    state.SetItemsProcessed(state.iterations() * rows * height);
}
BENCHMARK(BM_QuarterTurnRowPerPixel)->Unit(benchmark::kMillisecond);

// Widens each index to three bytes, the index times 1, 2 and 3 with the low eight bits kept: 200
// becomes 200, 144, 88. Equal neighbours stay equal, so the runs survive for the packet coder.
std::vector<std::uint8_t> true_color_rows()
{
    std::vector<std::uint8_t> rows(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* indices = picture().index_row(y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                rows[(std::size_t(y) * width + x) * 3 + c] = static_cast<std::uint8_t>(indices[x] * (c + 1));
    }
    return rows;
}

void BM_TargaEncodeRows(benchmark::State& state)
{
    std::vector<std::uint8_t> rows = true_color_rows();
    // Sized for the longest coded row and reused for each one.
    std::vector<std::uint8_t> out(targa_encoded_row_limit(width, 3));
    for (auto _ : state)
        for (int y = 0; y < height; ++y)
            benchmark::DoNotOptimize(targa_pack_row(&rows[std::size_t(y) * width * 3], width, 3, out.data()));
    // Counts the bytes before packing, not the packed output.
    state.SetBytesProcessed(state.iterations() * std::int64_t(rows.size()));
}
BENCHMARK(BM_TargaEncodeRows)->Unit(benchmark::kMillisecond);

// A type-10 file of the picture on disk, decoded into the row store with
// and without the block cache.
void BM_TargaDecodeRle(benchmark::State& state)
{
    // The file is made on the first call and shared by both runs; the process id keeps two
    // benchmarks running at once from using the same name.
    static const std::string path = [] {
        std::string name = "/tmp/nuvek_bench_" + std::to_string(getpid()) + ".tga";
        std::vector<std::uint8_t> rows = true_color_rows();
        TargaHeader header;
        header.image_type = targa_true_color_rle;
        header.width = width;
        header.height = height;
        header.pixel_depth = 24;
        // In TARGA this bit puts the first stored row at the top, matching the order in which the
        // rows are written below.
        header.descriptor = 0x20;
        ByteWriter file;
        write_targa_header_fields(file, header);
        std::vector<std::uint8_t> out(targa_encoded_row_limit(width, 3));
        // Rows are packed one by one. The call to targa_pack_row fills `out` and gives its length
        // before file.bytes runs, so the bytes appended are those of the current row.
        for (int y = 0; y < height; ++y)
            file.bytes(out.data(), targa_pack_row(&rows[std::size_t(y) * width * 3], width, 3, out.data()));
        FILE* f = std::fopen(name.c_str(), "wb");
        std::fwrite(file.data().data(), 1, file.size(), f);
        std::fclose(f);
        std::atexit([] { std::remove(path.c_str()); });
        return name;
    }();
    const bool cached = state.range(0) != 0;
    // Reading the header and creating the store are timed along with the decoding in both
    // variants.
    for (auto _ : state) {
        SourceImage image;
        if (read_targa_header(image, path) != 0
            || vm_create(image.pixels, static_cast<std::int32_t>(image.row_bytes()), image.height(), 1, '0', 0) != 0) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("cannot load");
            break;
        }
        if (cached) {
            // Rounds up, so a last partial block is held too: a file one byte longer than two
            // blocks needs three.
            std::int32_t blocks = static_cast<std::int32_t>((image.file_length + packed_block_bytes - 1) / packed_block_bytes);
            if (vm_create(image.packed, packed_block_bytes, blocks, 1, '0', 0) != 0 || cache_packed_data(image) != 0) {
                state.SkipWithError("cannot cache");
                break;
            }
        }
        benchmark::DoNotOptimize(decode_targa_rle(image));
        release_source_image(image);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_TargaDecodeRle)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_PcxEncodeLines(benchmark::State& state)
{
    std::vector<std::uint8_t> out(pcx_encoded_line_limit(width));
    for (auto _ : state)
        for (int y = 0; y < height; ++y)
            benchmark::DoNotOptimize(pcx_encode_line(picture().index_row(y), width, out.data()));
    state.SetBytesProcessed(state.iterations() * std::int64_t(width) * height);
}
BENCHMARK(BM_PcxEncodeLines)->Unit(benchmark::kMillisecond);

// The whole picture saved from the row store to a file, in 256 colours; the
// file's size is reported beside the time.
void BM_SaveImage(benchmark::State& state)
{
    const int code = static_cast<int>(state.range(0));
    const std::string path = "/tmp/nuvek_bench_save_" + std::to_string(getpid());
    // The casts keep the low eight bits: entry 100 is 100, 44, 155.
    for (int i = 0; i < 256; ++i)
        current_palette[static_cast<std::size_t>(i)] =
            RgbTriple{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(255 - i)};
    std::int64_t bytes = 0;
    for (auto _ : state) {
        // Each save starts from a new geometry and creates the file again under the same name.
        SaveGeometry geometry = geometry_for(rotate_none);
        const int handle = dos_create(path);
        if (handle < 0 || write_save_image(code, handle, geometry) != 0) {
            state.SkipWithError("cannot save");
            break;
        }
        // The length is asked for while the handle is still open. The counter reports the last
        // save.
        bytes = dos_length(handle);
        dos_close(handle);
    }
    std::remove(path.c_str());
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_SaveImage)->ArgName("code")->Arg(save_pcx)->Arg(save_gif)->Arg(save_png)->Unit(benchmark::kMillisecond);

} // namespace
