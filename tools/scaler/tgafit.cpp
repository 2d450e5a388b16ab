// tgafit: scales an uncompressed true-colour TARGA file to a new width and
// height, optionally keeping the aspect ratio inside the new frame and
// changing the pixel depth.
//
//   tgafit [options] inputname outputname [destwidth destheight]
//
// The input is read once from the first row of the file to the last, in
// groups of rows; each group goes through the vertical pass, then each
// resulting row through the horizontal pass, and the output is written in the
// same order. The output replaces a file of its name only once it is
// complete, so an error never leaves half a picture behind.
#include "tools/scaler/tgafit.h"

#include "formats/byte_io.h"
#include "formats/targa.h"
#include "platform/dos_files.h"
#include "tools/common/tool_names.h"
#include "tools/scaler/scaler.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int error_open_input = -1;
constexpr int error_open_output = -2;
constexpr int error_unsupported = -3;

void print_usage(Console& console)
{
    console.text("Usage: tgafit [options] inputname outputname [destwidth destheight]\n"
                 "\n"
                 "options: /A  - scale to destwidth x destheight file, but keep aspect\n"
                 "               ratio of original image intact.\n"
                 "         /P  - use simple, fast pixel scaling instead of color averaging.\n"
                 "         /16 - output a TARGA 16 file\n"
                 "         /24 - output a TARGA 24 file\n"
                 "         /32 - output a TARGA 32 file\n"
                 "\n"
                 "\n"
                 "If destwidth and destheight are omitted, they are assumed to be the same as\n"
                 "the input file.\n");
}

const char* depth_text(int pixel_bytes)
{
    return pixel_bytes == 2 ? "16" : pixel_bytes == 3 ? "24" : "32";
}

// A destination size: a decimal number from 1 to 65535.
bool parse_dimension(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    long number = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        number = number * 10 + (c - '0');
        if (number > 65535)
            return false;
    }
    value = static_cast<int>(number);
    return value >= 1;
}

// What the command line asks for. A file size of 0 is the input's.
struct Request {
    std::string input_name;
    std::string output_name;
    int file_width = 0;
    int file_height = 0;
    int output_bytes = 0; // 0: the input's depth
    bool keep_aspect = false;
    bool pick_pixels = false;
};

// False when the usage text is due.
bool parse_request(const std::vector<std::string>& arguments, Request& request)
{
    std::size_t first = 0;
    for (; first < arguments.size() && tool_is_option(arguments[first], true); ++first) {
        switch (std::toupper(static_cast<unsigned char>(arguments[first][1]))) {
        case '1': request.output_bytes = 2; break;
        case '2': request.output_bytes = 3; break;
        case '3': request.output_bytes = 4; break;
        case 'A': request.keep_aspect = true; break;
        case 'P': request.pick_pixels = true; break;
        default: break;
        }
    }
    const std::size_t names = arguments.size() - first;
    if (names < 2 || names == 3)
        return false;
    request.input_name = arguments[first];
    request.output_name = arguments[first + 1];
    return names < 4
           || (parse_dimension(arguments[first + 2], request.file_width)
               && parse_dimension(arguments[first + 3], request.file_height));
}

// The files of a run; a failure discards the output and closes the input.
struct Run {
    Console& console;
    int input = -1;
    int output = -1;
    bool output_failed = false; // the host refused to make or write the output

    // Shows the error; the code is the tool's status.
    int fail(int code, const char* message)
    {
        console.print("\nError: %s\n", message);
        if (code == error_open_output && output_failed)
            print_failure_reason(console);
        tool_drop_files(input, output);
        return code;
    }
    bool write_all(const std::uint8_t* bytes, std::size_t count)
    {
        if (dos_write_exact(output, bytes, count))
            return true;
        output_failed = true;
        return false;
    }
};

// Opens the input and reads its header; the file is left at the first pixel.
// The whole picture must be there before anything is written.
int open_source(Run& run, const std::string& name, TargaHeader& header)
{
    run.input = dos_open(name, DosAccess::read);
    if (run.input < 0)
        return run.fail(error_open_input, "Could not open input file.");
    std::uint8_t head_bytes[targa_header_bytes];
    ByteReader head_reader(head_bytes);
    if (!dos_read_exact(run.input, head_bytes, sizeof head_bytes) || !read_targa_header_fields(head_reader, header))
        return run.fail(error_unsupported, "Input file is of an unsupported type.");
    if (targa_check_true_color(header, false) != TargaHeaderCheck::usable)
        return run.fail(error_unsupported, "Input file is of an unsupported type.");
    if (!targa_rows_fit(header, dos_length(run.input)))
        return run.fail(error_unsupported, "Input file is truncated.");
    if (dos_seek(run.input, static_cast<std::int64_t>(targa_data_offset(header)), DosSeek::from_start) < 0)
        return run.fail(error_unsupported, "Input file is truncated.");
    return 0;
}

// Creates the output (never over the input) and writes its header: the
// input's orientation, no attribute bits, as the written pixels carry none.
int open_output(Run& run, const Request& request, const TargaHeader& source)
{
    if (dos_same_file(request.input_name, request.output_name))
        return run.fail(error_open_output, "Could not open output file.");
    run.output = dos_create_replacing(request.output_name);
    if (run.output < 0) {
        run.output_failed = true;
        return run.fail(error_open_output, "Could not open output file.");
    }
    TargaHeader header;
    header.image_type = targa_true_color;
    header.width = static_cast<std::uint16_t>(request.file_width);
    header.height = static_cast<std::uint16_t>(request.file_height);
    header.pixel_depth = static_cast<std::uint8_t>(request.output_bytes * 8);
    header.descriptor = static_cast<std::uint8_t>(source.descriptor & 0x30);
    ByteWriter head;
    write_targa_header_fields(head, header);
    if (!run.write_all(head.data().data(), head.size()))
        return run.fail(error_open_output, "Could not write output file.");
    return 0;
}

// Reads the source rows one after the other. Past the last row of the
// picture it hands out the last row again, so the edges are repeated.
class SourceRows {
public:
    SourceRows(const TgafitRowReader& read, int rows, std::size_t row_bytes)
        : read_(read), rows_left_(rows), last_(row_bytes)
    {
    }

    // False when the file ends early.
    [[nodiscard]] bool read(std::vector<std::uint8_t>& row)
    {
        if (rows_left_ == 0) {
            row = last_;
            return true;
        }
        if (!read_(row))
            return false;
        if (--rows_left_ == 0)
            last_ = row;
        return true;
    }

private:
    const TgafitRowReader& read_;
    int rows_left_;
    std::vector<std::uint8_t> last_;
};

// The scaling loop over the files of the run, with the percentage shown
// every ten rows. 0 or the tool's status.
int scale_picture(Run& run, const Request& request, const TargaHeader& header, const ScaleFrame& frame)
{
    const TgafitScale scale{request.file_width, request.output_bytes, request.pick_pixels};
    int last_progress = 0;
    const TgafitScaleEnd end = tgafit_scale_rows(
        header, frame, scale, [&](std::vector<std::uint8_t>& row) { return dos_read_exact(run.input, row.data(), row.size()); },
        [&](const std::vector<std::uint8_t>& row) { return run.write_all(row.data(), row.size()); },
        [&](int y) {
            if (y >= last_progress + 10) {
                run.console.print("\r%d%%", static_cast<int>(static_cast<long long>(y) * 100 / frame.picture_height));
                last_progress = y;
            }
        });
    switch (end) {
    case TgafitScaleEnd::done: return 0;
    case TgafitScaleEnd::truncated: return run.fail(error_unsupported, "Input file is truncated.");
    case TgafitScaleEnd::write_failed: return run.fail(error_open_output, "Could not write output file.");
    case TgafitScaleEnd::bad_table: break;
    }
    run.console.line("error!");
    tool_drop_files(run.input, run.output);
    return 1;
}

// Blank rows of the margin above or below the picture.
bool write_blank_rows(Run& run, const std::vector<std::uint8_t>& blank_row, int rows)
{
    for (int r = 0; r < rows; ++r)
        if (!run.write_all(blank_row.data(), blank_row.size()))
            return false;
    return true;
}

} // namespace

TgafitScaleEnd tgafit_scale_rows(const TargaHeader& header, const ScaleFrame& frame, const TgafitScale& scale,
                                 const TgafitRowReader& read_row, const TgafitRowWriter& write_row,
                                 const std::function<void(int)>& group_done)
{
    const int source_width = header.width, source_height = header.height;
    const int source_bytes = targa_pixel_bytes(header.pixel_depth);
    const int output_bytes = scale.output_bytes;
    const std::size_t source_row_bytes = static_cast<std::size_t>(source_width) * static_cast<std::size_t>(source_bytes);
    const int picture_width = frame.picture_width, picture_height = frame.picture_height;
    const ScaleTables tables = scale_tables(source_width, source_height, picture_width, picture_height);

    // The first row of the current group, the row after the group (the
    // look-ahead), a row being read, and the row the vertical pass makes.
    SourceRows source(read_row, source_height, source_row_bytes);
    std::vector<std::uint8_t> current(source_row_bytes), look_ahead(source_row_bytes), reading(source_row_bytes),
        middle(source_row_bytes);
    ScaleRowSums sums(source_width, source_bytes);
    // One output row with its margins already blank.
    std::vector<std::uint8_t> out_row(static_cast<std::size_t>(scale.file_width) * static_cast<std::size_t>(output_bytes), 0);
    std::uint8_t* const picture =
        out_row.data() + static_cast<std::size_t>(frame.margin_left) * static_cast<std::size_t>(output_bytes);
    const bool averaging = !scale.pick_pixels && tables.ratio_y >= 1.0f;
    const bool interpolating = !scale.pick_pixels && tables.ratio_y < 1.0f;

    bool first_group = true;
    int consumed = 0;
    for (int y = 0; y < picture_height;) {
        const int end = tables.y_table[static_cast<std::size_t>(y)];
        const int n = end - consumed > 0 ? end - consumed : 1;
        // The group: the previous look-ahead (or, at the start, the first
        // row) and n - 1 rows after it; then the next look-ahead.
        bool read = true;
        if (first_group)
            read = source.read(current);
        else
            std::swap(current, look_ahead);
        first_group = false;
        if (averaging) {
            sums.clear();
            sums.add(current.data());
        }
        for (int i = 1; read && i < n; ++i) {
            read = source.read(reading);
            if (averaging)
                sums.add(reading.data());
        }
        if (!read || !source.read(look_ahead))
            return TgafitScaleEnd::truncated;

        const bool one_row = scale.pick_pixels ? tables.ratio_y > 1.0f : averaging;
        const int k = one_row ? 1 : scale_run_length(tables.y_table, y, picture_height);
        if (k <= 0)
            return TgafitScaleEnd::bad_table;
        if (averaging)
            sums.mean(middle.data());
        for (int t = 0; t < k; ++t) {
            const std::uint8_t* row = current.data();
            if (averaging) {
                row = middle.data();
            } else if (interpolating) {
                scale_interpolate_row(current.data(), look_ahead.data(), k, t, source_width, source_bytes,
                                      middle.data());
                row = middle.data();
            }
            if (scale.pick_pixels)
                scale_row_pick(row, source_bytes, tables, picture, output_bytes);
            else
                scale_row_average(row, source_width, source_bytes, tables, picture, output_bytes);
            if (!write_row(out_row))
                return TgafitScaleEnd::write_failed;
        }
        group_done(y);
        consumed = end;
        y += k;
    }
    return TgafitScaleEnd::done;
}

int tgafit_main(const std::vector<std::string>& arguments, Console& console)
{
    print_tool_banner(console, "TGAFIT", "TARGA picture scaler");
    Request request;
    if (!parse_request(arguments, request)) {
        print_usage(console);
        return 1;
    }

    Run run{console};
    TargaHeader header;
    if (const int status = open_source(run, request.input_name, header); status != 0)
        return status;
    const int source_bytes = targa_pixel_bytes(header.pixel_depth);
    if (request.file_width == 0) {
        request.file_width = header.width;
        request.file_height = header.height;
    }
    if (request.output_bytes == 0)
        request.output_bytes = source_bytes;
    if (const int status = open_output(run, request, header); status != 0)
        return status;

    const ScaleFrame frame =
        scale_frame(header.width, header.height, request.file_width, request.file_height, request.keep_aspect);
    const std::vector<std::uint8_t> blank_row(
        static_cast<std::size_t>(request.file_width) * static_cast<std::size_t>(request.output_bytes), 0);
    if (!write_blank_rows(run, blank_row, frame.margin_top))
        return run.fail(error_open_output, "Could not write output file.");

    console.print("Input : %s, a %d x %d TARGA%s file.\n", request.input_name.c_str(), header.width, header.height,
                  depth_text(source_bytes));
    if (request.keep_aspect)
        console.print("Output: %s, a %d x %d image in a %d x %d TARGA%s file.\n\n", request.output_name.c_str(),
                      frame.picture_width, frame.picture_height, request.file_width, request.file_height,
                      depth_text(request.output_bytes));
    else
        console.print("Output: %s, a %d x %d TARGA%s file.\n\n", request.output_name.c_str(), request.file_width,
                      request.file_height, depth_text(request.output_bytes));

    if (const int status = scale_picture(run, request, header, frame); status != 0)
        return status;
    if (!write_blank_rows(run, blank_row, frame.margin_bottom))
        return run.fail(error_open_output, "Could not write output file.");

    dos_close(run.input);
    run.input = -1;
    const int output = run.output;
    run.output = -1;
    if (dos_close(output) != 0) {
        run.output_failed = true;
        return run.fail(error_open_output, "Could not write output file.");
    }
    console.line("\r100%");
    return 0;
}
