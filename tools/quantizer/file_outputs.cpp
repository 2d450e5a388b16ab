// nuvekq's palette PNG, and the files fed from one rendering.
#include "tools/quantizer/file_outputs.h"

#include "formats/format_codes.h"
#include "formats/png.h"
#include "platform/dos_files.h"
#include "tools/quantizer/quantizer_errors.h"

#include <algorithm>
#include <array>

// Passes one rendering's picture description and rows to its files and ends them in two steps. The
// calls run begin, put_row for each row, then finish, which is complete followed by commit. A
// single sink does both itself, while FileOutputs calls them on its sinks directly, so that it can
// hold back the first commit until the last complete has succeeded. The PNG sink's handle is -1
// once committed or abandoned, which makes a later abandon do nothing.
int FileSink::finish()
{
    if (int result = complete(); result != 0) {
        abandon();
        return result;
    }
    return commit();
}

namespace {

class PngOutput final : public FileSink {
public:
    explicit PngOutput(int handle) : handle_(handle) {}
    ~PngOutput() override { abandon(); }

    int begin(const OutputPicture& picture) override
    {
        std::array<RgbTriple, 256> palette{};
        // The clamp keeps the loop inside the 256-entry array and gives the writer at least one
        // entry.
        const int entries = std::clamp(picture.entries, 1, 256);
        for (int i = 0; i < entries; ++i) {
            const RgbTriple& entry = (*picture.palette)[static_cast<std::size_t>(i)];
            // A full 6-bit level of 63 becomes 252, not 255.
            palette[static_cast<std::size_t>(i)] = RgbTriple{static_cast<std::uint8_t>(entry.red * 4),
                                                             static_cast<std::uint8_t>(entry.green * 4),
                                                             static_cast<std::uint8_t>(entry.blue * 4)};
        }
        row_.assign(static_cast<std::size_t>(picture.width), 0);
        return written(writer_.begin_palette(handle_, picture.width, picture.height, palette.data(), entries));
    }
    int put_row(int, const std::uint8_t* indices, int count) override
    {
        std::copy_n(indices, std::min<std::size_t>(static_cast<std::size_t>(count), row_.size()), row_.begin());
        return written(writer_.put_row(row_.data()));
    }
    int complete() override { return written(writer_.finish()); }
    int commit() override
    {
        // The handle is cleared before the close, so the destructor's abandon can't discard it
        // afterwards, even when the close fails.
        const int handle = handle_;
        handle_ = -1;
        return dos_close(handle) < 0 ? quantizer_write_error : 0;
    }
    void abandon() override
    {
        if (handle_ >= 0)
            dos_discard(handle_);
        handle_ = -1;
    }

private:
    // The writer's codes: a write that failed, or memory libpng could not have.
    static int written(int result)
    {
        return result == 0 ? 0 : result == result_out_of_memory ? quantizer_no_memory : quantizer_write_error;
    }

    int handle_;
    PngFileWriter writer_;
    std::vector<std::uint8_t> row_;
};

} // namespace

std::unique_ptr<FileSink> make_png_output(int handle) { return std::make_unique<PngOutput>(handle); }

int FileOutputs::begin(const OutputPicture& picture)
{
    // The first failure stops the loop with earlier files already begun; dropping them is left to
    // abandon or the sinks' destructors.
    for (auto& file : files_)
        if (int result = file->begin(picture); result != 0)
            return result;
    return 0;
}

int FileOutputs::put_row(int row, const std::uint8_t* indices, int count)
{
    for (auto& file : files_)
        if (int result = file->put_row(row, indices, count); result != 0)
            return result;
    return 0;
}

int FileOutputs::finish()
{
    for (auto& file : files_)
        if (int result = file->complete(); result != 0) {
            // Nothing is committed yet, so the sinks already completed can still be dropped with
            // the rest.
            abandon();
            return result;
        }
    int result = 0;
    for (auto& file : files_) {
        // A file that cannot be put in place takes the ones after it along.
        if (result != 0)
            file->abandon();
        else
            result = file->commit();
    }
    return result;
}

void FileOutputs::abandon()
{
    for (auto& file : files_)
        file->abandon();
}
