// A colour engine over a picture in memory, with its own settings, palette,
// recorded status lines and palette image, for the engine's tests.
#pragma once

#include "engine/color_engine.h"
#include "tests/testkit/memory_row_source.h"
#include "tests/testkit/recording_status.h"

#include <gtest/gtest.h>

#include <vector>

// Wires a ColorEngine to settings, palettes, status, display and a picture that all sit beside it
// in one object, so a test can change them directly and run the engine at once. The engine keeps
// pointers to these members, so a rig must stay where it was built and not be copied or moved.
// Construction sizes the spots and the palette image to the picture. Tests either let the engine
// fill in its results or plant colour records with set_records(), and read back through
// image_row() and records().
struct EngineRig {
    OptionSet options;
    Palette palette{};
    Palette loaded{};
    RecordingStatus status;
    FixedDisplayPalette display{256};
    MemoryRowSource source;
    VmStore image;
    ColorEngine engine;

    explicit EngineRig(MemoryRowSource picture) : source(std::move(picture))
    {
        engine.options = &options;
        engine.palette = &palette;
        engine.palette_loaded = &loaded;
        engine.status = &status;
        engine.display = &display;
        engine.source = &source;
        engine.use_ems = 0;
        spot_reset(engine.spots, source.width(), source.height());
        EXPECT_TRUE(engine.allocate());
        EXPECT_EQ(vm_create(image, source.width(), source.height(), 0, '0', 0), 0);
        engine.palette_image = &image;
    }
    EngineRig(int width, int height, int pixel_bytes = 3) : EngineRig(MemoryRowSource(width, height, pixel_bytes)) {}
    ~EngineRig() { vm_release(image); }

    // Index row y of the palette image.
    std::vector<std::uint8_t> image_row(int y)
    {
        // The row is copied, so a test may keep it while it fetches other rows or dithers again.
        const std::uint8_t* row = vm_get_row(image, y);
        return std::vector<std::uint8_t>(row, row + source.width());
    }
    // Puts records in place of a histogram; spot colours are those with in_spot.
    void set_records(const std::vector<ColorRecord>& list)
    {
        // Earlier records go first, since a new store is about to be created in the same member.
        release_records(engine);
        engine.color_count = static_cast<std::int32_t>(list.size());
        engine.spot_color_count = 0;
        ASSERT_EQ(vm_create(engine.color_records, color_record_bytes, engine.color_count, 0, '0', 0), 0);
        // Set only once the store exists; records() returns an empty list while the flag is off.
        engine.records_live = true;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // The store is written through its row buffer: each record is packed there and then
            // put as row i.
            pack_color_record(list[i], engine.color_records.row_buffer);
            ASSERT_EQ(vm_put_row(engine.color_records, static_cast<std::int32_t>(i)), 0);
            engine.spot_color_count += list[i].in_spot;
        }
    }
    std::vector<ColorRecord> records()
    {
        std::vector<ColorRecord> result;
        if (engine.records_live)
            for (std::int32_t i = 0; i < engine.color_count; ++i)
                result.push_back(engine.record(i));
        return result;
    }
};
