// The main flow of nuvekq.
#include "tools/quantizer/quantizer_run.h"

#include "engine/fine_histogram.h"
#include "platform/dos_files.h"
#include "platform/memory.h"
#include "platform/settings.h"
#include "tools/common/tool_names.h"
#include "tools/quantizer/file_outputs.h"
#include "tools/quantizer/pcx_output.h"
#include "tools/quantizer/picture_set.h"
#include "tools/quantizer/quantizer_errors.h"
#include "tools/quantizer/screen_output.h"

#include <algorithm>

// Takes nuvekq from its arguments to written or shown pictures. nuvekq_main merges the settings
// and hands one file to reduce_quantizer_file, several to reduce_picture_set. A file is opened,
// given its sink and its share of memory, then either gets its own PictureReduction in
// quantize_picture or goes straight to render_reduction with a shared one. The reduction's table
// holds counts first and palette entries later, so counting, reduce_colors and rendering must keep
// that order. Nonzero results travel up unchanged, and for a single file nuvekq_main prints their
// message.
std::int64_t color_buffer_bytes(bool refine)
{
    // Per colour key the two counting tables and a list node; refining adds
    // the fine histogram, its list and two assignments.
    const std::int64_t refine_bytes = refine
        ? std::int64_t{fine_bucket_count} * std::int64_t{16 + sizeof(FineColor) + 2 + sizeof(int) + sizeof(std::int64_t)}
        : 0;
    return std::int64_t{color_key_count} * std::int64_t{2 * sizeof(ColorCell) + sizeof(ColorNode)} + refine_bytes;
}

// Width and row size come from the header, so the input must have passed read_quantizer_header
// first.
std::int64_t render_buffer_bytes(const QuantizerInput& input, bool exact)
{
    // The mapping bytes, the pixel row, and per pixel the index and the
    // dither's values and errors; the exact mapping (of a refined palette)
    // adds its cells.
    const std::int64_t pixels = input.width() + 8;
    // A pixel takes 1 + 3 + 6 * 2 = 16 bytes, so a picture 320 wide needs 328 * 16 = 5248 bytes
    // here, plus its key bytes and pixel row.
    return std::int64_t{color_key_count} + std::int64_t{input.row_bytes}
        + pixels * (1 + 3 + 6 * std::int64_t{sizeof(std::int16_t)}) + (exact ? std::int64_t{fine_bucket_count} * 16 : 0);
}

// Both quantize_picture and reduce_colors ask this, so the histogram and the colour list are
// either both made or both skipped. Dithering with a median cut still counts, because the boxes
// are cut from the list.
bool quantizer_counts_colors(const QuantizerSettings& settings)
{
    return !(settings.kessa_dither && settings.method == 0);
}

namespace {

// Makes the palette; returns the plan of the rendering that follows it.
RenderPlan make_palette(QuantizerSettings& settings, const ColorList& list, int image_colors,
                        QuantizerPalette& palette, Console& console)
{
    RenderPlan plan;
    plan.dither = settings.kessa_dither != 0;
    // Median cut is tested before dithering, so /T with /Am or /Ab dithers over the boxes, and the
    // fixed palette is used only with method 0.
    if (settings.method == 1 || settings.method == 2) {
        int boxes = median_cut_palette(list, settings.colours, settings.method == 2, palette, console);
        // Dithered, the picture uses the boxes just made rather than the
        // fixed entries 7 ... 14, which this palette does not fill.
        plan.dither_first = 0;
        // A result of 0 boxes still leaves the dither one entry to choose from.
        plan.dither_entries = std::max(boxes, 1);
    } else if (settings.kessa_dither) {
        console.text("Constructing dither palette...\n");
        kessa_dither_palette(palette);
    } else {
        console.print("Sorting/Combining %d colors - combine range set to %s%d...", image_colors, plus_minus_sign,
                      settings.combine_value);
        // The tolerance is passed even when combining is off; combine_on decides whether it
        // counts.
        int combines = popularity_palette(list, settings.colours, settings.combine_on != 0, settings.combine_value,
                                          palette);
        // Each merge takes one colour away: 5000 colours with 1200 merges report 3800 remaining.
        if (combines > 0)
            console.print("\n%d colors will remain after final combine...\n", image_colors - combines);
        console.text("Forming new palette...\n");
    }
    return plan;
}

} // namespace

// The steps depend on their order: the list is taken while the table still holds counts, refining
// changes the palette before it is sorted, and the mapping comes last. After a nonzero result the
// reduction is only partly made and must not be rendered.
int reduce_colors(QuantizerSettings& settings, int image_colors, const RefineColorSource& refine_colors,
                  Console& console, PictureReduction& reduction)
{
    ColorList list;
    if (quantizer_counts_colors(settings)) {
        // A tolerance given with /C is kept. The automatic one is stored in the settings, so the
        // progress line in make_palette shows the value in use, and an automatic 0 switches
        // combining off.
        if (settings.combine_on && !settings.combine_explicit) {
            settings.combine_value = static_cast<std::int16_t>(automatic_combine_value(image_colors));
            if (settings.combine_value == 0)
                settings.combine_on = 0;
        }
        if (int result = build_color_list(reduction.table, list); result != 0)
            return result;
    }

    QuantizerPalette& palette = reduction.palette;
    // When the colours were not counted the list is empty, but then make_palette takes the fixed
    // palette branch, which does not read it.
    reduction.plan = make_palette(settings, list, image_colors, palette, console);
    // A fixed palette (KessaDither) is never refined.
    if (settings.refine && !settings.kessa_dither) {
        console.text("Refining palette...\n");
        FineColors colors;
        // The source is called only here, so a run without /R never gathers the fine colours.
        if (int result = refine_colors(colors); result != 0)
            return result;
        if (int result = refine_quantizer_palette(colors, settings.colours, palette); result != 0)
            return result;
    }
    // A dithered plan names its entries by position, so that palette keeps the order it was made
    // in, and no mapping table is built for it.
    if (!settings.kessa_dither) {
        console.text("Sorting palette....\n");
        sort_palette_by_brightness(palette, settings.colours);
        // The table stores entry numbers, so it can be built only once sorting has settled them.
        build_mapping_table(list, reduction.table, palette, settings.colours, console);
        // Refined, each pixel's own colour goes to its exact nearest entry.
        reduction.plan.exact = settings.refine != 0;
        reduction.plan.exact_entries = std::clamp(static_cast<int>(settings.colours), 1, 256);
    }
    // From the sorted palette, so that the codes belong to the indices the
    // mapping writes.
    if (settings.digital)
        reduction.ega_codes = ega_palette_codes(palette);
    return 0;
}

// The reduction is not changed here, which lets one shared reduction serve a whole set of
// pictures.
int render_reduction(const QuantizerSettings& settings, const QuantizerInput& input,
                     const PictureReduction& reduction, Console& console, RowSink* sink)
{
    if (sink == nullptr)
        return quantizer_no_screen;
    OutputPicture picture;
    picture.width = input.width();
    picture.height = input.height();
    picture.colours = settings.colours;
    // KessaDither on its fixed palette writes the entries 7 to 14.
    const RenderPlan& planned = reduction.plan;
    // With the fixed palette, 8 colours and entries 7 to 14 give max(8, 7 + 8) = 15 entries. With
    // 8 median cut boxes starting at 0 the result stays 8.
    picture.entries = planned.dither ? std::max<int>(settings.colours, planned.dither_first + planned.dither_entries)
                                     : settings.colours;
    picture.digital = settings.digital != 0;
    // Only a pointer is handed over. The reduction made in quantize_picture ends when that
    // function returns, while the sink lives on in its caller.
    picture.palette = &reduction.palette;
    picture.ega_codes = reduction.ega_codes;
    if (int result = sink->begin(picture); result != 0)
        return result;
    if (settings.png_file)
        console.text(settings.output == output_pcx ? "\nWriting PCX and PNG files...." : "\nWriting PNG file....");
    else if (settings.output == output_pcx)
        console.text("\nWriting PCX file....");
    // The size limits go into a copy, since the next picture may have another size. A picture of
    // 640 x 480 with limits of 320 x 200 renders 320 columns of 200 rows.
    RenderPlan plan = reduction.plan;
    ScreenGeometry limits = sink->limits();
    plan.columns = std::min(limits.columns, input.width());
    plan.rows = std::min(limits.rows, input.height());
    int result = render_picture(input, reduction.table, reduction.palette, plan, *sink);
    // The output is finished only after a complete rendering. A failure of either step abandons
    // it, and the code of that failure is the one returned.
    if (result == 0)
        result = sink->finish();
    if (result != 0)
        sink->abandon();
    return result;
}

// The input must come from prepare_quantizer_input. Its pixels are gone through up to three times:
// for the histogram, for the fine colours with /R, and for the rendering.
int quantize_picture(QuantizerSettings& settings, const QuantizerInput& input, Console& console, RowSink* sink)
{
    PictureReduction reduction;
    if (!reduction.table.allocate())
        return quantizer_no_memory;
    // Stays 0 when counting is skipped; the tolerance and the messages that use it are skipped
    // then too.
    int image_colors = 0;
    if (quantizer_counts_colors(settings)) {
        console.text("Computing image histogram...\n");
        if (int result = build_quantizer_histogram(input, reduction.table); result != 0)
            return result;
        image_colors = count_image_colors(reduction.table);
        console.print("File has %d colors....\n", image_colors);
    }
    auto refine_colors = [&input](FineColors& colors) { return picture_fine_colors(input, colors); };
    if (int result = reduce_colors(settings, image_colors, refine_colors, console, reduction); result != 0)
        return result;
    return render_reduction(settings, input, reduction, console, sink);
}

QuantizerInputFile::~QuantizerInputFile()
{
    // A handle below 0 was never opened, so there is nothing to close.
    if (handle >= 0)
        dos_close(handle);
}

// The header comes first because the buffer sizes depend on it, and the pixel data is checked
// before memory is claimed, so a bad file never waits for its share.
int prepare_quantizer_input(int handle, std::int64_t key_bytes, bool exact, MemoryShare& memory,
                            std::optional<MemoryHold>& hold, QuantizerInput& input, Console& console)
{
    if (int result = read_quantizer_header(handle, input); result != 0)
        return result;
    console.print("File is %d x %d\n\n", input.width(), input.height());
    if (int result = check_pixel_data(input); result != 0)
        return result;
    hold.emplace(memory, static_cast<std::size_t>(key_bytes + render_buffer_bytes(input, exact)));
    if (!hold->held())
        return quantizer_no_memory;
    // The rows are cached only after the hold is taken, so they cannot use up the room the
    // picture's buffers need.
    return cache_pixel_data(input, 0);
}

// The settings are taken by value: an automatic tolerance chosen for this picture must not carry
// over to the next file.
int reduce_quantizer_file(QuantizerSettings settings, const std::string& argument, const std::string& extension,
                          Console& console, MemoryShare& memory, const PictureReduction* shared)
{
    const bool pcx = settings.output == output_pcx;
    const bool png = settings.png_file != 0;
    QuantizerFileNames names = quantizer_file_names(argument, extension, pcx, png);
    console.text("Input File  : " + names.input + "\n");
    if (pcx)
        console.text("Output File : " + names.output + "\n");
    if (png)
        console.text("Output File : " + names.png_output + "\n");
    console.text("\n");

    // Declared first, so the handle is closed last, after the input that reads through it and the
    // sink are gone.
    QuantizerInputFile file;
    file.handle = dos_open(names.input, DosAccess::read);
    // Returning here, before any output is created, means a missing input leaves existing output
    // files untouched.
    if (file.handle < 0)
        return quantizer_cannot_open_input;
    // The sink removes unfinished files when it goes.
    std::unique_ptr<RowSink> sink;
    if (pcx || png) {
        std::vector<std::unique_ptr<FileSink>> files;
        for (const std::string* name : {pcx ? &names.output : nullptr, png ? &names.png_output : nullptr}) {
            if (name == nullptr)
                continue;
            // Writing over the input would destroy the picture being read.
            if (dos_same_file(names.input, *name))
                return quantizer_cannot_open_output;
            // Creating replaces an existing file, so the comparison has to come first: the
            // argument a.pcx with /Z gives A.PCX as both input and output.
            int output = dos_create_replacing(*name);
            if (output < 0)
                return quantizer_cannot_open_output;
            // The addresses are compared, not the texts, to tell which of the two formats this
            // name stands for.
            if (name == &names.output)
                files.push_back(std::make_unique<PcxOutput>(output));
            else
                files.push_back(make_png_output(output));
        }
        sink = std::make_unique<FileOutputs>(std::move(files));
    } else {
        // May be null, which render_reduction reports as quantizer_no_screen once the palette is
        // made.
        sink = make_screen_output(settings);
    }

    // Declared before the input, so that its rows go back to the budget
    // before the hold does.
    std::optional<MemoryHold> hold;
    QuantizerInput input;
    const std::int64_t key_bytes = shared != nullptr ? 0 : color_buffer_bytes(settings.refine != 0);
    if (int result = prepare_quantizer_input(file.handle, key_bytes, settings.refine != 0, memory, hold, input, console);
        result != 0)
        return result;
    if (shared != nullptr)
        return render_reduction(settings, input, *shared, console, sink.get());
    return quantize_picture(settings, input, console, sink.get());
}

namespace {

const char* const banner = "NUVEK batch quantizer: true-color TARGA to palette image\n\n";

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
    // Parsed after NUVEK onto the same settings, so an option on the command line overrides the
    // same choice from the environment.
    parse_quantizer_options(settings, arguments);
    const std::vector<std::string> files = quantizer_input_arguments(arguments);
    // Refused before any work: a screen shows one picture.
    if (files.size() > 1 && !quantizer_writes_files(settings)) {
        console.error_line(quantizer_error_message(quantizer_several_screens));
        return 1;
    }
    console.text(banner);
    // "/P" alone or "/P0" asks for no colours at all, which leaves nothing to map to.
    if (settings.colours < 1) {
        console.error_line(quantizer_error_message(quantizer_no_colours));
        return 1;
    }
    console.text(settings_report(settings));
    if (files.size() > 1)
        return reduce_picture_set(settings, files, extension, console);

    // No other picture uses this share, so the hold never has to wait for one.
    MemoryShare memory;
    const int result = reduce_quantizer_file(settings, files.front(), extension, console, memory, nullptr);
    if (result != 0) {
        console.error_line(quantizer_error_message(result));
        if (quantizer_output_failure(result))
            print_failure_reason(console);
        return 1;
    }
    // Ends the progress line, which render_reduction prints without a line break.
    if (quantizer_writes_files(settings))
        console.text("\n");
    return 0;
}
