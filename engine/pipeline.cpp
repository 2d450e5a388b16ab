// The order of the reduction steps and their messages.
#include "engine/pipeline.h"

#include "engine/dither.h"
#include "engine/fine_histogram.h"
#include "engine/fine_mapping.h"
#include "engine/fine_refine.h"
#include "engine/fixed_palette.h"
#include "engine/histogram.h"
#include "engine/mapping.h"
#include "engine/median_cut.h"
#include "engine/popularity.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

namespace {

// The fine histogram of the picture, then the method's palette refined to
// it. With spot areas, the entries the method made for their colours are
// refined to those colours alone first, then kept while the rest follow all
// colours, so that the areas' colours are still served first.
int refine_to_fine_colors(ColorEngine& engine)
{
    const OptionSet& options = *engine.options;
    engine.message("Refining palette...");
    RowSource& source = *engine.source;
    FineHistogram histogram;
    const auto row_bytes = static_cast<std::size_t>(source.width()) * static_cast<std::size_t>(source.pixel_bytes());
    std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[row_bytes]);
    if (!pixels || !histogram.allocate())
        return engine_out_of_memory;
    for (int y = 0; y < source.height(); ++y) {
        if (const int rc = source.read_source_row(y, pixels.get()); rc < 0)
            return rc;
        // A picture past the histogram's limit is refined on its first rows.
        if (!histogram.add_row(pixels.get(), source.pixel_bytes(), source.width(), options.black_threshold))
            break;
    }
    const bool spots = engine.spots_marked();
    FineColors colors;
    if (!histogram.list(colors, spots ? engine.mask.get() : nullptr))
        return engine_out_of_memory;
    const int first = options.begin_location;
    const int n = options.target_size;
    FineRules rules;
    if (spots) {
        const int spot_entries = std::min<int>(n, engine.spot_color_count);
        FineColors spot_colors;
        spot_colors.list.reset(new (std::nothrow) FineColor[static_cast<std::size_t>(std::max(colors.size, 1))]);
        if (!spot_colors.list)
            return engine_out_of_memory;
        for (int i = 0; i < colors.size; ++i)
            if (colors.list[static_cast<std::size_t>(i)].in_spot)
                spot_colors.list[static_cast<std::size_t>(spot_colors.size++)] = colors.list[static_cast<std::size_t>(i)];
        if (spot_entries > 0 && fine_refine_palette(spot_colors, *engine.palette, first, spot_entries, rules) < 0)
            return engine_out_of_memory;
        rules.pinned_first = first;
        rules.pinned_count = spot_entries;
    }
    return fine_refine_palette(colors, *engine.palette, first, n, rules) < 0 ? engine_out_of_memory : 0;
}

int run_steps(ColorEngine& engine, bool preview)
{
    OptionSet& options = *engine.options;
    if (options.target_size < 1 || options.begin_location < 0 || options.begin_location + options.target_size > 256)
        return engine_bad_target;
    if (!engine.source || !engine.table.allocated() || !engine.mask)
        return engine_out_of_memory;
    const auto method = static_cast<ReductionMethod>(options.method);
    const bool dithering = static_cast<DitherFilter>(options.dither) != DitherFilter::none;
    const bool combining = options.combine_mode != 0;

    clear_histogram(engine);
    if (method == ReductionMethod::loaded_palette)
        *engine.palette = *engine.palette_loaded;
    else if (method == ReductionMethod::custom_palette) {
        if (engine.display)
            engine.display->read_display_palette(*engine.palette);
    } else
        engine.palette->fill(RgbTriple{});
    if (options.fill_first_16)
        fill_standard_16(*engine.palette);

    // Fixed palettes with dithering need no histogram; the methods up to the
    // preview palette always count it.
    if (!preview && (!dithering || method <= ReductionMethod::preview_palette)) {
        const int rc = build_histogram(engine);
        if (rc < 0)
            return rc;
    }
    if (!preview && combining && method == ReductionMethod::popularity) {
        char line[48];
        // F1h is the plus-minus sign of the screen font.
        std::snprintf(line, sizeof line, "Combining colors (\xF1 %d)", static_cast<int>(options.combine_range));
        engine.message(line);
    }

    switch (method) {
    case ReductionMethod::popularity: popularity_palette(engine); break;
    case ReductionMethod::median_cut:
    case ReductionMethod::biased_median_cut: {
        const int rc = median_cut_palette(engine);
        if (rc < 0)
            return rc;
        break;
    }
    case ReductionMethod::preview_palette:
    case ReductionMethod::primary_8:
    case ReductionMethod::primary_16:
    case ReductionMethod::kessa_dither: fixed_palette(engine, options.method); break;
    default: break;
    }
    // A colour record that could not be read back would have been taken as
    // an empty one; the palette made from it is not to be trusted.
    if (engine.records_live && engine.color_records.failed_transfers != 0)
        return engine_io_error;
    const bool fine = engine.fine_colors && !preview;
    if (fine && fine_refinable_method(method) && engine.records_live) {
        if (const int rc = refine_to_fine_colors(engine); rc < 0)
            return rc;
    }
    snap_digital(engine);
    if (method <= ReductionMethod::biased_median_cut)
        sort_palette(engine);
    if (fine) {
        engine.message(dithering ? "Dithering Image..." : "Mapping Image...");
        return dithering ? fine_dither_image(engine) : fine_map_image(engine);
    }

    if (!preview && !dithering) {
        engine.message("Building conversion table...");
        if (const int rc = build_conversion_table(engine); rc < 0)
            return rc;
    }
    engine.message(!preview && dithering ? "Dithering Image..." : "Mapping Image...");
    if (preview)
        return map_lazily(engine);
    if (dithering)
        return dither_image(engine);
    return map_by_table(engine);
}

} // namespace

// Wraps the steps so that each outcome closes the status window. The status sink and the image may
// both be absent, so each is tested.
int reduce_image(ColorEngine& engine, bool preview)
{
    const int rc = run_steps(engine, preview);
    if (rc < 0) {
        // The error is reported while the window is still open; closing follows the release of the
        // image.
        if (engine.status)
            engine.status->status_error(rc);
        if (engine.palette_image)
            vm_release(*engine.palette_image);
        if (engine.status)
            engine.status->status_close();
        return rc;
    }
    // The mapping is finished at this point, so nothing in this run still needs the colour
    // records.
    release_records(engine);
    if (engine.status)
        engine.status->status_close();
    return 0;
}
