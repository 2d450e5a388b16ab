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
#include "formats/byte_io.h"
#include "formats/targa.h"
#include "platform/dos_files.h"
#include "tools/common/tool_names.h"
#include "tools/scaler/scaler.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int error_open_input = -1;
constexpr int error_open_output = -2;
constexpr int error_unsupported = -3;

void print_usage()
{
    std::fputs("Usage: tgafit [options] inputname outputname [destwidth destheight]\n"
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
               "the input file.\n",
               stdout);
}

const char* depth_text(int pixel_bytes)
{
    return pixel_bytes == 2 ? "16" : pixel_bytes == 3 ? "24" : "32";
}

// A destination size: a decimal number from 1 to 65535.
bool parse_dimension(const char* text, int& value)
{
    if (*text == '\0')
        return false;
    long number = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return false;
        number = number * 10 + (*p - '0');
        if (number > 65535)
            return false;
    }
    value = static_cast<int>(number);
    return value >= 1;
}

struct Run {
    int input = -1;
    int output = -1;
    bool output_failed = false; // the host refused to make or write the output
};

[[noreturn]] void fail(Run& run, int code, const char* message)
{
    std::printf("\nError: %s\n", message);
    if (code == error_open_output && run.output_failed)
        print_failure_reason();
    if (run.output >= 0)
        dos_discard(run.output);
    if (run.input >= 0)
        dos_close(run.input);
    std::exit(code);
}

// Reads the source rows one after the other. Past the last row of the
// picture it hands out the last row again, so the edges are repeated.
class SourceRows {
public:
    SourceRows(Run& run, int rows, std::size_t row_bytes) : run_(run), rows_left_(rows), last_(row_bytes) {}

    void read(std::vector<std::uint8_t>& row)
    {
        if (rows_left_ == 0) {
            row = last_;
            return;
        }
        if (!dos_read_exact(run_.input, row.data(), row.size()))
            fail(run_, error_unsupported, "Input file is truncated.");
        if (--rows_left_ == 0)
            last_ = row;
    }

private:
    Run& run_;
    int rows_left_;
    std::vector<std::uint8_t> last_;
};

void write_all(Run& run, const std::uint8_t* bytes, std::size_t count)
{
    if (!dos_write_exact(run.output, bytes, count)) {
        run.output_failed = true;
        fail(run, error_open_output, "Could not write output file.");
    }
}

} // namespace

int main(int argc, char** argv)
{
    print_tool_banner("TGAFIT", "TARGA picture scaler");

    int output_bytes = 0;
    bool keep_aspect = false, pick_pixels = false;
    int first = 1;
    for (; first < argc && tool_is_option(argv[first], true); ++first) {
        switch (std::toupper(static_cast<unsigned char>(argv[first][1]))) {
        case '1': output_bytes = 2; break;
        case '2': output_bytes = 3; break;
        case '3': output_bytes = 4; break;
        case 'A': keep_aspect = true; break;
        case 'P': pick_pixels = true; break;
        default: break;
        }
    }
    const int names = argc - first;
    if (names < 2 || names == 3) {
        print_usage();
        return 1;
    }
    const char* input_name = argv[first];
    const char* output_name = argv[first + 1];
    int file_width = 0, file_height = 0;
    const bool sized = names >= 4;
    if (sized && (!parse_dimension(argv[first + 2], file_width) || !parse_dimension(argv[first + 3], file_height))) {
        print_usage();
        return 1;
    }

    Run run;
    run.input = dos_open(input_name, DosAccess::read);
    if (run.input < 0)
        fail(run, error_open_input, "Could not open input file.");
    std::uint8_t head_bytes[targa_header_bytes];
    TargaHeader header;
    ByteReader head_reader(head_bytes);
    if (!dos_read_exact(run.input, head_bytes, sizeof head_bytes) || !read_targa_header_fields(head_reader, header))
        fail(run, error_unsupported, "Input file is of an unsupported type.");
    if (targa_check_true_color(header, false) != TargaHeaderCheck::usable)
        fail(run, error_unsupported, "Input file is of an unsupported type.");
    const int source_width = header.width, source_height = header.height;
    const int source_bytes = targa_pixel_bytes(header.pixel_depth);
    const std::size_t source_row_bytes = static_cast<std::size_t>(source_width) * source_bytes;
    // The whole picture must be there before anything is written.
    const std::uint64_t data_offset = targa_data_offset(header);
    if (!targa_rows_fit(header, dos_length(run.input)))
        fail(run, error_unsupported, "Input file is truncated.");
    if (dos_seek(run.input, static_cast<std::int64_t>(data_offset), DosSeek::from_start) < 0)
        fail(run, error_unsupported, "Input file is truncated.");

    if (!sized) {
        file_width = source_width;
        file_height = source_height;
    }
    if (output_bytes == 0)
        output_bytes = source_bytes;

    if (dos_same_file(input_name, output_name))
        fail(run, error_open_output, "Could not open output file.");
    run.output = dos_create_replacing(output_name);
    if (run.output < 0) {
        run.output_failed = true;
        fail(run, error_open_output, "Could not open output file.");
    }

    TargaHeader out_header;
    out_header.image_type = targa_true_color;
    out_header.width = static_cast<std::uint16_t>(file_width);
    out_header.height = static_cast<std::uint16_t>(file_height);
    out_header.pixel_depth = static_cast<std::uint8_t>(output_bytes * 8);
    // The input's orientation; no attribute bits, as the written pixels carry none.
    out_header.descriptor = static_cast<std::uint8_t>(header.descriptor & 0x30);
    ByteWriter out_head;
    write_targa_header_fields(out_head, out_header);
    write_all(run, out_head.data().data(), out_head.size());

    const ScaleFrame frame = scale_frame(source_width, source_height, file_width, file_height, keep_aspect);
    const std::size_t file_row_bytes = static_cast<std::size_t>(file_width) * output_bytes;
    const std::vector<std::uint8_t> blank_row(file_row_bytes, 0);
    for (int r = 0; r < frame.margin_top; ++r)
        write_all(run, blank_row.data(), blank_row.size());

    const int picture_width = frame.picture_width, picture_height = frame.picture_height;
    const ScaleTables tables = scale_tables(source_width, source_height, picture_width, picture_height);

    std::printf("Input : %s, a %d x %d TARGA%s file.\n", input_name, source_width, source_height,
                depth_text(source_bytes));
    if (keep_aspect)
        std::printf("Output: %s, a %d x %d image in a %d x %d TARGA%s file.\n\n", output_name, picture_width,
                    picture_height, file_width, file_height, depth_text(output_bytes));
    else
        std::printf("Output: %s, a %d x %d TARGA%s file.\n\n", output_name, file_width, file_height,
                    depth_text(output_bytes));
    std::fflush(stdout);

    // The first row of the current group, the row after the group (the
    // look-ahead), a row being read, and the row the vertical pass makes.
    SourceRows source(run, source_height, source_row_bytes);
    std::vector<std::uint8_t> current(source_row_bytes), look_ahead(source_row_bytes), reading(source_row_bytes),
        middle(source_row_bytes);
    ScaleRowSums sums(source_width, source_bytes);
    // One output row with its margins already blank.
    std::vector<std::uint8_t> out_row(file_row_bytes, 0);
    std::uint8_t* const picture = out_row.data() + static_cast<std::size_t>(frame.margin_left) * output_bytes;
    const bool averaging = !pick_pixels && tables.ratio_y >= 1.0f;
    const bool interpolating = !pick_pixels && tables.ratio_y < 1.0f;

    bool first_group = true;
    int consumed = 0, last_progress = 0;
    for (int y = 0; y < picture_height;) {
        const int end = tables.y_table[static_cast<std::size_t>(y)];
        const int n = end - consumed > 0 ? end - consumed : 1;
        // The group: the previous look-ahead (or, at the start, the first
        // row) and n - 1 rows after it; then the next look-ahead.
        if (first_group)
            source.read(current);
        else
            std::swap(current, look_ahead);
        first_group = false;
        if (averaging) {
            sums.clear();
            sums.add(current.data());
        }
        for (int i = 1; i < n; ++i) {
            source.read(reading);
            if (averaging)
                sums.add(reading.data());
        }
        source.read(look_ahead);

        const bool one_row = pick_pixels ? tables.ratio_y > 1.0f : averaging;
        const int k = one_row ? 1 : scale_run_length(tables.y_table, y, picture_height);
        if (k <= 0) {
            std::puts("error!");
            dos_discard(run.output);
            return 1;
        }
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
            if (pick_pixels)
                scale_row_pick(row, source_bytes, tables, picture, output_bytes);
            else
                scale_row_average(row, source_width, source_bytes, tables, picture, output_bytes);
            write_all(run, out_row.data(), out_row.size());
        }
        if (y >= last_progress + 10) {
            std::printf("\r%d%%", static_cast<int>(static_cast<long long>(y) * 100 / picture_height));
            std::fflush(stdout);
            last_progress = y;
        }
        consumed = end;
        y += k;
    }
    for (int r = 0; r < frame.margin_bottom; ++r)
        write_all(run, blank_row.data(), blank_row.size());

    dos_close(run.input);
    run.input = -1;
    const int output = run.output;
    run.output = -1;
    if (dos_close(output) != 0) {
        run.output_failed = true;
        fail(run, error_open_output, "Could not write output file.");
    }
    std::puts("\r100%");
    return 0;
}
