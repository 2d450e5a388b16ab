// Straight exact-nearest mapping. Rows come in batches: read in order, their
// cells listed, mapped on every core, then stored in order.
#include "engine/fine_mapping.h"

#include "engine/fine_nearest.h"
#include "engine/fine_workers.h"
#include "engine/mapping.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

// The caller chooses the room for colours: one row for the dither, a whole batch for the straight
// mapping. Both callers report any false as engine_out_of_memory, a missing palette_image
// included.
bool fine_mapping_buffers(ColorEngine& engine, std::size_t colors, FineMappingBuffers& buffers)
{
    if (!engine.palette_image || !engine.palette_image->row_buffer)
        return false;
    const RowSource& source = *engine.source;
    const auto row_bytes = static_cast<std::size_t>(source.width()) * static_cast<std::size_t>(source.pixel_bytes());
    buffers.pixels.reset(new (std::nothrow) std::uint8_t[row_bytes]);
    buffers.colors.reset(new (std::nothrow) RgbTriple[colors]);
    // The search is started last, only once both buffers exist, and start itself brings the range
    // within the palette.
    return buffers.pixels && buffers.colors
        && buffers.nearest.start(*engine.palette, engine.options->begin_location, engine.options->target_size);
}

int fine_map_image(ColorEngine& engine)
{
    RowSource& source = *engine.source;
    const int width = source.width();
    const int height = source.height();
    // About half a million pixels a batch, but 1 to 256 rows: width 4000 gives 131 rows, width
    // 1920 would give 273 and is held to 256, and a row wider than 524288 goes alone.
    const int batch = std::clamp((1 << 19) / std::max(width, 1), 1, 256);
    const auto batch_pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(batch);
    FineMappingBuffers buffers;
    if (!fine_mapping_buffers(engine, batch_pixels, buffers))
        return engine_out_of_memory;
    std::unique_ptr<std::uint8_t[]> indices(new (std::nothrow) std::uint8_t[batch_pixels]);
    std::unique_ptr<std::uint32_t[]> unlisted(new (std::nothrow) std::uint32_t[fine_bucket_count]);
    // Kept for the whole picture and not cleared between batches, since a bucket once prepared
    // keeps its table. Each bucket is thus listed at most once, and fine_bucket_count entries are
    // enough for unlisted.
    std::unique_ptr<std::uint8_t[]> queued(new (std::nothrow) std::uint8_t[fine_bucket_count]());
    if (!indices || !unlisted || !queued)
        return engine_out_of_memory;
    std::uint8_t* const pixels = buffers.pixels.get();
    RgbTriple* const colors = buffers.colors.get();
    FineNearest& nearest = buffers.nearest;
    const int threshold = engine.options->black_threshold;
    VmStore& image = *engine.palette_image;
    RowProgress progress(engine, height);
    for (int top = 0; top < height; top += batch) {
        const int rows = std::min(batch, height - top);
        int count = 0;
        for (int r = 0; r < rows; ++r) {
            // The pixel buffer holds one row and is overwritten by the next; only the converted
            // colours stay for the batch.
            const int rc = source.read_source_row(top + r, pixels);
            if (rc < 0)
                return rc;
            RgbTriple* row = colors + static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
            fine_row_colors(pixels, source.pixel_bytes(), width, threshold, row);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t bucket = fine_bucket(row[x].red, row[x].green, row[x].blue);
                if (!queued[bucket]) {
                    queued[bucket] = 1;
                    unlisted[static_cast<std::size_t>(count++)] = bucket;
                }
            }
        }
        // Must finish before the workers start: afterwards each bucket of the batch has its table,
        // and find only reads, so the threads can share nearest without locks.
        if (!nearest.prepare(unlisted.get(), count))
            return engine_out_of_memory;
        const std::int64_t total = std::int64_t{rows} * width;
        fine_parallel(total, 16384, [&](int, std::int64_t begin, std::int64_t end) {
            for (std::int64_t i = begin; i < end; ++i) {
                const RgbTriple& c = colors[static_cast<std::size_t>(i)];
                // Workers write only to the indices of their own range. Nothing goes to the image
                // here, because its single row_buffer cannot serve several rows at once.
                indices[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(nearest.find(c.red, c.green, c.blue));
            }
        });
        for (int r = 0; r < rows; ++r) {
            std::memcpy(image.row_buffer, indices.get() + static_cast<std::size_t>(r) * static_cast<std::size_t>(width),
                        static_cast<std::size_t>(width));
            if (vm_put_row(image, top + r) != 0)
                return engine_io_error;
            // Progress counts a row once it is stored, not when it is read. Rows of earlier
            // batches stay stored if a later read fails.
            progress.row_done(top + r);
        }
    }
    return 0;
}
