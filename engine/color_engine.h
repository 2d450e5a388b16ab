// The state of the colour engine for one program run: the colour table and
// spot mask it owns, the records of the distinct colours, the colour counts,
// the spot-area list, and the links to the picture, the settings, the palette,
// the status window and the display that a reduction works with.
#pragma once

#include "engine/color_types.h"
#include "engine/row_source.h"
#include "engine/spot_areas.h"
#include "engine/status_sink.h"
#include "platform/memory.h"
#include "vmm/vmm.h"

#include <cstdint>
#include <memory>

// Result codes of the engine's steps.
constexpr int engine_out_of_memory = -2;
// A row store could not keep or give back a row (a full swap disk).
constexpr int engine_io_error = -4;
// The settings ask for no palette entries, or for entries outside 0...255.
constexpr int engine_bad_target = -9;

// The palette a Load Palette command fills (method 7 copies it).
extern Palette loaded_palette;

struct ColorEngine {
    // Links, set by the caller before a reduction.
    OptionSet* options = &current_options;
    Palette* palette = &current_palette;
    const Palette* palette_loaded = &loaded_palette;
    RowSource* source = nullptr;
    StatusSink* status = nullptr;           // null: messages are dropped
    const DisplayPalette* display = nullptr; // null: a 256-colour display
    VmStore* palette_image = nullptr;       // height rows of width bytes, created by the caller
    int use_ems = 1;                        // store settings of the display profile
    char swap_drive = '0';
    // Fine Colours: the palette refined to the picture's 8-bit colours and
    // every pixel mapped (or dithered) from its own colour to the exact
    // nearest entry. Off, every step is the described one.
    bool fine_colors = false;

    // Owned for the run. The table's bytes are held in the memory budget
    // while the engine has it.
    ColorTable table;
    bool table_in_budget = false;
    std::unique_ptr<SpotMask, BudgetRelease> mask;
    VmStore color_records;
    bool records_live = false;
    std::int32_t color_count = 0;
    std::int32_t spot_color_count = 0;
    SpotList spots;
    std::int32_t cuts_shown = 0;

    ColorEngine() = default;
    ColorEngine(const ColorEngine&) = delete;
    ColorEngine& operator=(const ColorEngine&) = delete;
    ~ColorEngine();

    // The two blocks of the run, the table and the mask, from the memory
    // budget. False when it is short.
    [[nodiscard]] bool allocate();

    int display_colors() const { return display ? display->display_colors() : 256; }
    void message(std::string_view text) const
    {
        if (status)
            status->status_line(text, true);
    }
    void progress(std::string_view text) const
    {
        if (status)
            status->status_line(text, false);
    }
    bool spots_marked() const
    {
        return source && has_spot_areas(spots, source->width(), source->height());
    }
    // Record i of color_records.
    ColorRecord record(std::int32_t index);
};

// Frees color_records once the picture is mapped.
void release_records(ColorEngine& engine);
