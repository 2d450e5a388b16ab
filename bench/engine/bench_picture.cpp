// Benchmark pictures and PCX results.
#include "bench/engine/bench_picture.h"

#include "formats/byte_io.h"
#include "formats/pcx.h"
#include "formats/targa.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

// Supplies benchmarks with TARGA pictures held in memory and writes indexed results as PCX.
// benchmark_picture_path chooses the file, through sample_picture_path when none is named in the
// environment. TargaPicture::load reads it whole and records its layout, from which row and
// read_source_row find pixels by arithmetic, so a load must succeed first. write_pcx_file stands
// apart and builds its output in memory before opening the file.
bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        return false;
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return false;
    const long length = std::ftell(file.get());
    // ftell reports failure as -1, which must be caught before the cast to an unsigned size.
    if (length < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return false;
    bytes.resize(static_cast<std::size_t>(length));
    // An empty file passes as 0 == 0; rejecting it is left to the caller's header check.
    return std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

} // namespace

// The members are overwritten as the checks proceed, so after false the object may hold a mix of
// new bytes and old layout and must not be read from.
bool TargaPicture::load(const std::string& path, std::string& error)
{
    if (!read_whole_file(path, file_)) {
        error = "cannot read " + path;
        return false;
    }
    ByteReader reader(file_);
    TargaHeader header;
    if (!read_targa_header_fields(reader, header)) {
        error = path + ": short header";
        return false;
    }
    if (targa_check_true_color(header, false) != TargaHeaderCheck::usable) {
        error = path + ": not an uncompressed true-colour TARGA file";
        return false;
    }
    width_ = header.width;
    height_ = header.height;
    pixel_bytes_ = targa_pixel_bytes(header.pixel_depth);
    top_first_ = targa_top_first(header);
    data_offset_ = static_cast<std::size_t>(targa_data_offset(header));
    // row does no bounds check of its own and relies on this test.
    if (!targa_rows_fit(header, static_cast<std::int64_t>(file_.size()))) {
        error = path + ": file is shorter than its pixels";
        return false;
    }
    return true;
}

// Bottom-up files are flipped here: with height 4, picture row 0 is file row 3. The pointer goes
// into file_, so another load invalidates it. The factors are widened before multiplying, so large
// pictures do not overflow int.
const std::uint8_t* TargaPicture::row(int picture_row) const
{
    const int file_row = top_first_ ? picture_row : height_ - 1 - picture_row;
    return file_.data() + data_offset_ +
           static_cast<std::size_t>(file_row) * static_cast<std::size_t>(width_) * static_cast<std::size_t>(pixel_bytes_);
}

int TargaPicture::read_source_row(int picture_row, std::uint8_t* pixels)
{
    // Tested before the copy, since row would compute an address outside the picture. The caller's
    // buffer must hold width times pixel_bytes bytes.
    if (picture_row < 0 || picture_row >= height_)
        return -4;
    std::memcpy(pixels, row(picture_row), static_cast<std::size_t>(width_) * static_cast<std::size_t>(pixel_bytes_));
    return 0;
}

// Calls row once for each y from the top down, and copies the width bytes before the next call, so
// the callback may reuse one buffer.
bool write_pcx_file(const std::string& path, int width, int height, const Palette& palette,
                    const std::function<const std::uint8_t*(int)>& row)
{
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        return false;
    PcxHeader header;
    header.x_min = 0;
    header.y_min = 0;
    // The maxima are inclusive: a width of 640 is stored as 639.
    header.x_max = static_cast<std::uint16_t>(width - 1);
    header.y_max = static_cast<std::uint16_t>(height - 1);
    header.bytes_per_line = static_cast<std::uint16_t>(width + (width & 1));
    ByteWriter writer;
    write_pcx_header_fields(writer, header);
    // Only width bytes are copied in, so at width 5 the sixth byte, the padding, stays 0 in every
    // line.
    std::vector<std::uint8_t> line(header.bytes_per_line, 0);
    std::vector<std::uint8_t> coded(pcx_encoded_line_limit(line.size()));
    for (int y = 0; y < height; ++y) {
        std::memcpy(line.data(), row(y), static_cast<std::size_t>(width));
        writer.bytes(coded.data(), pcx_encode_line(line.data(), line.size(), coded.data()));
    }
    // PCX readers look for the marker and palette at the end of the file, so nothing may be
    // written after them.
    writer.u8(pcx_palette_marker);
    for (const RgbTriple& entry : palette) {
        writer.u8(entry.red);
        writer.u8(entry.green);
        writer.u8(entry.blue);
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file)
        return false;
    const bool written = std::fwrite(writer.data().data(), 1, writer.size(), file.get()) == writer.size();
    // Buffered bytes may fail to reach the disk only at the close, so its result counts too.
    // release keeps the pointer from closing the file again.
    return std::fclose(file.release()) == 0 && written;
}

// The size is part of the name, so samples of different sizes lie side by side and an existing one
// is reused.
std::string sample_picture_path(int width, int height, std::string& error)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::filesystem::path sample = std::filesystem::temp_directory_path() / ("nuvek_bench_" + size + ".tga");
    if (!std::filesystem::exists(sample)) {
        // nvsample lands in bin/ beside bench/.
        const std::filesystem::path maker =
            std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "bin" / "nvsample";
        // Both paths are quoted for the shell; a path holding a quote is not used.
        const bool quotable = maker.string().find('\'') == std::string::npos &&
                              sample.string().find('\'') == std::string::npos;
        // Opens the quote that the next line closes, giving '.../nvsample' -w 3840 -h 2160 -d 24
        // -s 7 '....tga'.
        std::string command(1, '\'');
        command += maker.string() + "' -w " + std::to_string(width) + " -h " + std::to_string(height)
                   + " -d 24 -s 7 '" + sample.string() + "'";
        // quotable comes first, so a path with a quote never reaches the shell.
        if (!quotable || std::system(command.c_str()) != 0) {
            error = "could not make the sample picture with " + maker.string();
            return {};
        }
    }
    return sample.string();
}

std::string benchmark_picture_path(std::string& error)
{
    // A variable set to nothing counts as unset. The named file is not checked here; a bad path
    // shows up in load.
    if (const char* chosen = std::getenv("NUVEK_BENCH_PICTURE"); chosen && *chosen)
        return chosen;
    return sample_picture_path(3840, 2160, error);
}

bool benchmark_picture(TargaPicture& picture, std::string& error)
{
    const std::string path = benchmark_picture_path(error);
    // With an empty path, load is skipped and the maker's message stays in error.
    return !path.empty() && picture.load(path, error);
}
