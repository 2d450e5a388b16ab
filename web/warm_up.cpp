/*
 * Runs the whole path from picture file to reduced image once, on a generated picture, and keeps
 * none of the result. The picture is written to a temporary file, read back through the ordinary
 * loader and passed to the colour engine, whose output goes to a row store local to the run. Each
 * stage starts only if the one before succeeded. The file is removed and the outcome traced either
 * way.
 */
#include "web/warm_up.h"

#include "app/menu_commands.h"
#include "engine/color_engine.h"
#include "engine/pipeline.h"
#include "formats/file_dispatch.h"
#include "formats/file_types.h"
#include "formats/format_codes.h"
#include "formats/source_image.h"
#include "vmm/vmm.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

// The sizes suit the colour ramps: 1024 / 4 gives 256 blue steps and 256 rows give one green step
// each. A taller picture would repeat the greens.
constexpr int warm_up_width = 1024;
constexpr int warm_up_height = 256;
constexpr const char* warm_up_path = "/tmp/NVWARMUP.TGA";

// Status lines go nowhere.
class SilentStatus final : public StatusSink {
public:
    void status_line(std::string_view /*text*/, bool /*advance*/) override {}
};

// A plain 24-bit TARGA of many colours: blue across, green down, red from
// both, so the histogram, the palette and the mapping all have work.
bool write_picture()
{
    // The header's 18 bytes stay zero except type, size and depth. Sizes go low byte first, so
    // 1024 is stored as 0, 4 and 256 as 0, 1.
    std::vector<std::uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = static_cast<std::uint8_t>(warm_up_width & 0xFF);
    bytes[13] = static_cast<std::uint8_t>(warm_up_width >> 8);
    bytes[14] = static_cast<std::uint8_t>(warm_up_height & 0xFF);
    bytes[15] = static_cast<std::uint8_t>(warm_up_height >> 8);
    bytes[16] = 24;
    bytes.reserve(bytes.size() + static_cast<std::size_t>(warm_up_width) * warm_up_height * 3);
    for (int y = 0; y < warm_up_height; ++y)
        for (int x = 0; x < warm_up_width; ++x) {
            // Pixels are stored blue, green, red. Red wraps: at x = 1023, y = 255 the sum 1788
            // leaves 252.
            bytes.push_back(static_cast<std::uint8_t>(x / 4));
            bytes.push_back(static_cast<std::uint8_t>(y));
            bytes.push_back(static_cast<std::uint8_t>((x + 3 * y) & 0xFF));
        }
    std::FILE* file = std::fopen(warm_up_path, "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing comes first in the test so that it happens even after a short write; it also reports
    // buffered data that could not be flushed.
    return std::fclose(file) == 0 && written;
}

bool reduce_picture()
{
    SilentStatus status;
    SourceImage image;
    const SourceLoadSettings settings{true, '0', false};
    if (load_image_file(warm_up_path, load_tga, image, settings, status) != result_ok)
        return false;
    SourceImageRows rows(image);
    // The engine gets a pointer to this copy, not to the program's own options.
    OptionSet options = current_options;
    Palette palette{};
    VmStore reduced;
    bool done = false;
    {
        // The inner scope ends the engine before the store it points at is released.
        ColorEngine engine;
        engine.options = &options;
        engine.palette = &palette;
        engine.source = &rows;
        engine.palette_image = &reduced;
        spot_reset(engine.spots, rows.width(), rows.height());
        done = engine.allocate()
            && vm_create(reduced, rows.width(), rows.height(), 1, '0', vm_reserve_images) == 0
            && reduce_image(engine, false) == 0;
    }
    // Reached after a failed step too; releasing a store that was never created does nothing.
    vm_release(reduced);
    release_source_image(image);
    return done;
}

} // namespace

void warm_up_engine()
{
    const bool done = write_picture() && reduce_picture();
    std::remove(warm_up_path);
    command_trace_event(done ? "engine warmed up" : "engine warm-up failed");
}
