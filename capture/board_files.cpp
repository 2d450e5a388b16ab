// The simulated board's picture files.
#include "capture/board_files.h"

#include "engine/status_sink.h"
#include "formats/byte_io.h"
#include "formats/format_codes.h"
#include "formats/source_image.h"
#include "formats/targa.h"
#include "platform/dos_files.h"
#include "platform/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Larger pictures are refused rather than decoded for minutes.
constexpr int largest_side = 8192;
// Only this much of a picture can reach a board (the widest EV683 rows).
constexpr int kept_side = 1024;

const char* read_failure(int result)
{
    switch (result) {
    case result_cannot_open: return "cannot open it";
    case result_unsupported_type: return "not a true-colour TARGA picture of 16, 24 or 32 bits";
    case result_out_of_memory: return "no memory to read it";
    case result_invalid_image: return "not a valid TARGA file";
    default: return "cannot read it";
    }
}

// The rows of an opened image that can reach a board, as plain pixels.
int read_kept_rows(SourceImage& image, SimPicture& picture)
{
    SilentStatus silent;
    // Nothing is cached in expanded memory: the program has not started yet.
    if (const int result = load_source_rows(image, SourceLoadSettings{false, '0', false}, silent); result != result_ok)
        return result;
    const int width = std::min(image.width(), kept_side);
    const int height = std::min(image.height(), kept_side);
    const int pixel_bytes = image.bytes_per_pixel;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.row_bytes()));
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), SimColor{});
    for (int y = 0; y < height; ++y) {
        if (const int result = read_source_row(image, y, row.data()); result != result_ok)
            return result;
        for (int x = 0; x < width; ++x) {
            const RgbTriple color = targa_pixel_color(row.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(pixel_bytes), pixel_bytes);
            picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                SimColor{color.red, color.green, color.blue};
        }
    }
    return result_ok;
}

// The picture of a TARGA file: result_ok, or the code of what failed and
// its reason.
int read_board_picture(const std::string& path, SimPicture& picture, std::string& reason)
{
    SourceImage image;
    int result = read_targa_header(image, path);
    if (result != result_ok) {
        reason = read_failure(result);
        return result;
    }
    if (image.width() > largest_side || image.height() > largest_side) {
        release_source_image(image);
        reason = "the picture is larger than 8192 x 8192";
        return result_unsupported_type;
    }
    SimPicture read;
    result = read_kept_rows(image, read);
    release_source_image(image);
    if (result != result_ok) {
        reason = read_failure(result);
        return result;
    }
    picture = std::move(read);
    return result_ok;
}

void save_board_memory()
{
    const auto path = setting_text("NUVEK_BOARD_MEMORY");
    const SimBoardRecord* board = sim_board_at_end();
    if (!path || board == nullptr)
        return;
    if (!fb_write_board_memory(*path, *board))
        std::fprintf(stderr, "NUVEK_BOARD_MEMORY: %s could not be written.\n", path->c_str());
}

} // namespace

bool fb_read_board_picture(const std::string& path, SimPicture& picture, std::string& reason)
{
    return read_board_picture(path, picture, reason) == result_ok;
}

bool fb_write_board_memory(const std::string& path, const SimBoardRecord& board)
{
    TargaHeader header;
    header.image_type = targa_true_color;
    header.width = static_cast<std::uint16_t>(board.row_pixels);
    header.height = static_cast<std::uint16_t>(board.rows);
    header.pixel_depth = static_cast<std::uint8_t>(board.pixel_bytes * 8);
    header.descriptor = 0x20; // top row first; the fourth byte is no alpha
    ByteWriter writer;
    write_targa_header_fields(writer, header);
    writer.bytes(board.memory.data(), board.memory.size());
    // Written beside the old file and put in its place only when complete.
    const int file = dos_create_replacing(path);
    if (file < 0)
        return false;
    if (!dos_write_exact(file, writer.data().data(), writer.size())) {
        dos_discard(file);
        return false;
    }
    return dos_close(file) == 0;
}

void fb_load_board_files()
{
    SimPicture video;
    if (const auto path = setting_text("NUVEK_VIDEO")) {
        std::string reason;
        if (!fb_read_board_picture(*path, video, reason))
            std::fprintf(stderr, "NUVEK_VIDEO: %s: %s; the board shows colour bars.\n", path->c_str(), reason.c_str());
    }
    sim_set_video_picture(std::move(video));

    SimPicture memory;
    if (const auto path = setting_text("NUVEK_BOARD_MEMORY")) {
        static bool registered = false;
        if (!registered) {
            registered = true;
            std::atexit(save_board_memory);
        }
        // A file that is not there yet: the board starts with a frame of its input.
        std::string reason;
        if (const int result = read_board_picture(*path, memory, reason);
            result != result_ok && result != result_cannot_open)
            std::fprintf(stderr, "NUVEK_BOARD_MEMORY: %s: %s; the board starts afresh.\n", path->c_str(),
                         reason.c_str());
    }
    sim_set_kept_memory(std::move(memory));
}
