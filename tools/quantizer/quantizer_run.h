// The order of work of nuvekq: settings, file names, the input's header,
// the palette, the mapping and the output.
#pragma once

#include "tools/common/console.h"
#include "tools/quantizer/memory_share.h"
#include "tools/quantizer/quantizer_settings.h"
#include "tools/quantizer/refine.h"
#include "tools/quantizer/render.h"
#include "tools/quantizer/row_sink.h"
#include "tools/quantizer/targa_input.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What a picture is rendered with: the palette, the table that maps each
// colour to its entry and the plan of the rendering. Made from the
// picture's own histogram, or once for a whole set of pictures.
struct PictureReduction {
    ColorTable table; // the histogram's counts, then each colour's entry
    QuantizerPalette palette{};
    RenderPlan plan;
    std::array<std::uint8_t, 16> ega_codes{}; // with digital
};

// False for KessaDither with popularity: its palette is fixed, so the
// picture's colours are never counted.
bool quantizer_counts_colors(const QuantizerSettings& settings);

// Gives the colours /R refines the palette over; 0, -3 or -6.
using RefineColorSource = std::function<int(FineColors& colors)>;

// From the counts in reduction.table (image_colors of them not 0): the
// combine tolerance chosen from the colours when /C did not give it, the
// palette by the method, refined with /R, sorted, and the mapping table.
// 0 or -6.
[[nodiscard]] int reduce_colors(QuantizerSettings& settings, int image_colors, const RefineColorSource& refine_colors,
                                Console& console, PictureReduction& reduction);

// Renders the picture with the reduction into the sink (nothing: the
// output cannot be shown in this build, -7).
[[nodiscard]] int render_reduction(const QuantizerSettings& settings, const QuantizerInput& input,
                                   const PictureReduction& reduction, Console& console, RowSink* sink);

// Quantizes the checked input and renders it into the sink (nothing: the
// output cannot be shown in this build, -7 once the palette is made).
// settings.combine_value may be chosen from the picture's colours on the way.
[[nodiscard]] int quantize_picture(QuantizerSettings& settings, const QuantizerInput& input, Console& console,
                                   RowSink* sink);

// The bytes a picture's buffers need at their largest, beside its rows:
// those kept per colour key (with /R the refining too) and those of the
// rendering. A picture mapped to a shared table needs only the second.
std::int64_t color_buffer_bytes(bool refine);
std::int64_t render_buffer_bytes(const QuantizerInput& input, bool exact);

// The input file's handle, closed when it goes.
struct QuantizerInputFile {
    int handle = -1;
    QuantizerInputFile() = default;
    QuantizerInputFile(const QuantizerInputFile&) = delete;
    QuantizerInputFile& operator=(const QuantizerInputFile&) = delete;
    ~QuantizerInputFile();
};

// Reads and checks the header of the open file ("File is W x H" on the
// console between the two), takes the picture's buffers (key_bytes and
// those of the rendering, exact: of a refined palette) from the memory
// share, waiting while other
// pictures hold it (-6 when even alone they do not fit), and reads the rows
// into memory when there is room for them beside. The hold must outlive
// the input, so that the rows go back first.
[[nodiscard]] int prepare_quantizer_input(int handle, std::int64_t key_bytes, bool exact, MemoryShare& memory,
                                          std::optional<MemoryHold>& hold, QuantizerInput& input,
                                          Console& console);

// One input file reduced and written (or shown), with its messages on the
// console, as a run on that file alone does it; with shared, its rows are
// mapped to that reduction (a set's shared palette) instead of its own.
[[nodiscard]] int reduce_quantizer_file(QuantizerSettings settings, const std::string& argument,
                                        const std::string& extension, Console& console, MemoryShare& memory,
                                        const PictureReduction* shared);

// The whole program on its arguments (without the program name), reading
// NUVEK and TGAEXT from the environment. Returns the exit status.
int nuvekq_main(const std::vector<std::string>& arguments, Console& console);
