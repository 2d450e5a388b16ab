// nvreduce: runs the engine's whole reduction on a true-colour TARGA file and
// writes the palette image as PCX, for the side-by-side comparison.
//
//   nvreduce [-m METHOD] [-d DITHER] [-n COLORS] [-s SORT] [-f] [-v] in.tga out.pcx
//   METHOD 0-6 (default 1, median cut), DITHER 0-6 (default 0), COLORS 1-256,
//   -f Fine Colours.
#include "bench/engine/bench_picture.h"

#include "engine/pipeline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Shows the engine's progress on stderr. A line that does not advance ends in a carriage return,
// so the next one is written over it in place.
class PrintedStatus final : public StatusSink {
public:
    void status_line(std::string_view text, bool advance) override
    {
        // A string_view need not end in a null character, so the length is passed as the
        // precision, which printf takes as an int.
        std::fprintf(stderr, "%.*s%s", static_cast<int>(text.size()), text.data(), advance ? "\n" : "\r");
    }
};

// Returns the exit code for a bad command line, 2, so that main can return the call directly;
// failures of the work itself give 1.
int usage()
{
    std::fprintf(stderr, "usage: nvreduce [-m METHOD] [-d DITHER] [-n COLORS] [-s SORT] [-f] [-v] in.tga out.pcx\n");
    return 2;
}

// Reads the number after the option at `i` and moves `i` onto it, so main's loop goes on behind
// the pair. `value` is written only on success: with "-n 300" the limit of 256 fails the call and
// the option keeps its default. The ranges main passes all fit 16 bits.
bool number_argument(int argc, char** argv, int& i, int low, int high, std::int16_t& value)
{
    if (i + 1 >= argc)
        return false;
    char* end = nullptr;
    const long parsed = std::strtol(argv[++i], &end, 10);
    // Text after the digits is refused: "12x" stops at the x, not at the end of the string.
    if (*end != '\0' || parsed < low || parsed > high)
        return false;
    value = static_cast<std::int16_t>(parsed);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    OptionSet options;
    options.method = 1;
    options.target_size = 256;
    bool verbose = false;
    bool fine = false;
    std::string paths[2];
    int path_count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        bool ok = true;
        if (argument == "-m")
            ok = number_argument(argc, argv, i, 0, 6, options.method);
        else if (argument == "-d")
            ok = number_argument(argc, argv, i, 0, 6, options.dither);
        else if (argument == "-n")
            ok = number_argument(argc, argv, i, 1, 256, options.target_size);
        else if (argument == "-s")
            ok = number_argument(argc, argv, i, 0, 2, options.sort_mode);
        else if (argument == "-f")
            fine = true;
        else if (argument == "-v")
            verbose = true;
        else if (path_count < 2 && !argument.empty() && argument[0] != '-')
            paths[path_count++] = argument;
        else
            ok = false;
        // An unknown option, a bad or absent number and a third path all end here.
        if (!ok)
            return usage();
    }
    if (path_count != 2)
        return usage();

    TargaPicture picture;
    std::string error;
    if (!picture.load(paths[0], error)) {
        std::fprintf(stderr, "nvreduce: %s\n", error.c_str());
        return 1;
    }
    PrintedStatus printed;
    SilentStatus silent;
    ColorEngine engine;
    engine.options = &options;
    engine.source = &picture;
    engine.fine_colors = fine;
    // The cast gives both branches one type; pointers to two different sinks have no common type
    // of their own. Both sinks are locals of main and outlive the reduction.
    engine.status = verbose ? static_cast<StatusSink*>(&printed) : &silent;
    spot_reset(engine.spots, picture.width(), picture.height());
    VmStore image;
    // If the engine's allocation fails, the row store is not created; either failure gives the
    // same message.
    if (!engine.allocate() ||
        vm_create(image, picture.width(), picture.height(), 1, '0', vm_reserve_images) != 0) {
        std::fprintf(stderr, "nvreduce: Out of memory error.\n");
        return 1;
    }
    // Must be set before the reduction, whose result is read back from `image` below.
    engine.palette_image = &image;
    const int rc = reduce_image(engine, 0);
    if (rc != 0) {
        std::fprintf(stderr, "nvreduce: reduction failed (%d)\n", rc);
        return 1;
    }
    const bool written = write_pcx_file(paths[1], picture.width(), picture.height(), *engine.palette,
                                        [&image](int y) { return vm_get_row(image, y); });
    // The row callback above reads from this store, so it is released only after the file is
    // written, and before the result is tested so that both outcomes release it.
    vm_release(image);
    if (!written) {
        std::fprintf(stderr, "nvreduce: cannot write %s\n", paths[1].c_str());
        return 1;
    }
    return 0;
}
