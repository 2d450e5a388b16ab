// The main flow of nuvekq.
#include "tools/quantizer/quantizer_run.h"

#include "engine/fine_histogram.h"
#include "engine/fine_nearest.h"
#include "platform/dos_files.h"
#include "platform/memory.h"
#include "platform/settings.h"
#include "tools/common/tool_names.h"
#include "tools/quantizer/pcx_output.h"
#include "tools/quantizer/quantizer_errors.h"
#include "tools/quantizer/refine.h"
#include "tools/quantizer/render.h"
#include "tools/quantizer/screen_output.h"

#include <algorithm>

namespace {

// The buffers of a run at their largest: per colour key the two counting
// tables, a list node and a mapping byte; the pixel row; and per pixel the
// index and the dither's values and errors. Refining adds the fine
// histogram, its list, two assignments and the exact mapping's cells.
std::int64_t run_buffer_bytes(const QuantizerInput& input, bool refine)
{
    const std::int64_t pixels = input.width() + 8;
    const std::int64_t refine_bytes = refine
        ? std::int64_t{fine_bucket_count} * std::int64_t{16 + sizeof(FineColor) + 2 + sizeof(int) + sizeof(std::int64_t) + 16}
        : 0;
    return std::int64_t{color_key_count} * std::int64_t{2 * sizeof(ColorCell) + sizeof(ColorNode) + 1}
        + std::int64_t{input.row_bytes} + pixels * (1 + 3 + 6 * std::int64_t{sizeof(std::int16_t)}) + refine_bytes;
}

// Makes the palette; returns the plan of the rendering that follows it.
RenderPlan make_palette(QuantizerSettings& settings, const ColorList& list, int image_colors,
                        QuantizerPalette& palette, Console& console)
{
    RenderPlan plan;
    plan.dither = settings.kessa_dither != 0;
    if (settings.method == 1 || settings.method == 2) {
        int boxes = median_cut_palette(list, settings.colours, settings.method == 2, palette, console);
        // Dithered, the picture uses the boxes just made rather than the
        // fixed entries 7 ... 14, which this palette does not fill.
        plan.dither_first = 0;
        plan.dither_entries = std::max(boxes, 1);
    } else if (settings.kessa_dither) {
        console.text("Constructing dither palette...\n");
        kessa_dither_palette(palette);
    } else {
        console.print("Sorting/Combining %d colors - combine range set to %s%d...", image_colors, plus_minus_sign,
                      settings.combine_value);
        int combines = popularity_palette(list, settings.colours, settings.combine_on != 0, settings.combine_value,
                                          palette);
        if (combines > 0)
            console.print("\n%d colors will remain after final combine...\n", image_colors - combines);
        console.text("Forming new palette...\n");
    }
    return plan;
}

} // namespace

int quantize_picture(QuantizerSettings& settings, const QuantizerInput& input, Console& console, RowSink* sink)
{
    ColorTable table;
    if (conventional_free_bytes() < run_buffer_bytes(input, settings.refine != 0) || !table.allocate())
        return quantizer_no_memory;
    ColorList list;
    int image_colors = 0;
    if (!(settings.kessa_dither && settings.method == 0)) {
        console.text("Computing image histogram...\n");
        if (int result = build_quantizer_histogram(input, table); result != 0)
            return result;
        image_colors = count_image_colors(table);
        console.print("File has %d colors....\n", image_colors);
        if (settings.combine_on && !settings.combine_explicit) {
            settings.combine_value = static_cast<std::int16_t>(automatic_combine_value(image_colors));
            if (settings.combine_value == 0)
                settings.combine_on = 0;
        }
        if (int result = build_color_list(table, list); result != 0)
            return result;
    }

    QuantizerPalette palette{};
    RenderPlan plan = make_palette(settings, list, image_colors, palette, console);
    // A fixed palette (KessaDither) is never refined.
    if (settings.refine && !settings.kessa_dither) {
        console.text("Refining palette...\n");
        if (int result = refine_quantizer_palette(input, settings.colours, palette);
            result != 0)
            return result;
    }
    OutputPicture picture;
    picture.width = input.width();
    picture.height = input.height();
    picture.colours = settings.colours;
    picture.digital = settings.digital != 0;
    picture.palette = &palette;
    if (!settings.kessa_dither) {
        console.text("Sorting palette....\n");
        sort_palette_by_brightness(palette, settings.colours);
        build_mapping_table(list, table, palette, settings.colours, console);
        // Refined, each pixel's own colour goes to its exact nearest entry.
        plan.exact = settings.refine != 0;
        plan.exact_entries = std::clamp(static_cast<int>(settings.colours), 1, 256);
    }
    // From the sorted palette, so that the codes belong to the indices the
    // mapping writes.
    if (settings.digital)
        picture.ega_codes = ega_palette_codes(palette);

    if (sink == nullptr)
        return quantizer_no_screen;
    if (int result = sink->begin(picture); result != 0)
        return result;
    if (settings.output == output_pcx)
        console.text("\nWriting PCX file....");
    ScreenGeometry limits = sink->limits();
    plan.columns = std::min(limits.columns, input.width());
    plan.rows = std::min(limits.rows, input.height());
    int result = render_picture(input, table, palette, plan, *sink);
    if (result == 0)
        result = sink->finish();
    if (result != 0)
        sink->abandon();
    return result;
}

namespace {

const char* const banner = "NUVEK batch quantizer: true-color TARGA to palette image\n\n";

struct InputFile {
    int handle = -1;
    ~InputFile()
    {
        if (handle >= 0)
            dos_close(handle);
    }
};

int run(const std::vector<std::string>& arguments, QuantizerSettings& settings, const std::string& extension,
        Console& console)
{
    parse_quantizer_options(settings, arguments);
    console.text(banner);
    // "/P" alone or "/P0" asks for no colours at all, which leaves nothing to map to.
    if (settings.colours < 1)
        return quantizer_no_colours;
    console.text(settings_report(settings));

    const bool pcx = settings.output == output_pcx;
    QuantizerFileNames names = quantizer_file_names(arguments.back(), extension, pcx);
    console.text("Input File  : " + names.input + "\n");
    if (pcx)
        console.text("Output File : " + names.output + "\n");
    console.text("\n");

    InputFile file;
    file.handle = dos_open(names.input, DosAccess::read);
    if (file.handle < 0)
        return quantizer_cannot_open_input;
    // The sink removes an unfinished PCX file when it goes.
    std::unique_ptr<RowSink> sink;
    if (pcx) {
        // Writing over the input would destroy the picture being read.
        if (dos_same_file(names.input, names.output))
            return quantizer_cannot_open_output;
        int output = dos_create_replacing(names.output);
        if (output < 0)
            return quantizer_cannot_open_output;
        sink = std::make_unique<PcxOutput>(output);
    } else {
        sink = make_screen_output(settings);
    }

    QuantizerInput input;
    if (int result = read_quantizer_header(file.handle, input); result != 0)
        return result;
    console.print("File is %d x %d\n\n", input.width(), input.height());
    if (int result = check_pixel_data(input); result != 0)
        return result;
    if (int result = cache_pixel_data(input, run_buffer_bytes(input, settings.refine != 0)); result != 0)
        return result;
    int result = quantize_picture(settings, input, console, sink.get());
    if (result != 0)
        return result;
    if (pcx)
        console.text("\n");
    return 0;
}

} // namespace

int nuvekq_main(const std::vector<std::string>& arguments, Console& console)
{
    QuantizerSettings settings;
    std::string extension = "TGA";
    if (auto text = setting_text("TGAEXT"))
        extension = *text;
    if (auto text = setting_text("NUVEK"))
        parse_quantizer_options(settings, split_option_words(*text));
    if (arguments.empty()) {
        for (const char* const* line = usage_lines; *line != nullptr; ++line)
            console.line(*line);
        return 1;
    }
    int result = run(arguments, settings, extension, console);
    if (result != 0) {
        console.error_line(quantizer_error_message(result));
        // An output the host would not make or write: its reason too.
        if (result == quantizer_cannot_open_output || result == quantizer_write_error)
            print_failure_reason(console);
        return 1;
    }
    return 0;
}
