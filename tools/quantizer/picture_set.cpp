// Several input files in one run of nuvekq.
#include "tools/quantizer/picture_set.h"

#include "platform/dos_files.h"
#include "platform/memory.h"
#include "platform/settings.h"
#include "tools/quantizer/quantizer_errors.h"
#include "tools/quantizer/quantizer_run.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

namespace {

std::int64_t core_count()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

// Read once before main, as every setting is, so that a value that can't be
// read stops the program before it does any work.
[[maybe_unused]] const std::int64_t workers_at_start = setting_count("NUVEK_JOBS", 1);

// The lines of the files, printed in the order given, each as soon as it
// and every line before it are known.
class FileLines {
public:
    explicit FileLines(std::size_t count) : lines_(count) {}

    void set(std::size_t index, std::string line, bool failed)
    {
        {
            std::lock_guard held(lock_);
            lines_[index] = std::move(line);
            failed_ = failed_ || failed;
        }
        known_.notify_all();
    }
    bool known(std::size_t index)
    {
        std::lock_guard held(lock_);
        return lines_[index].has_value();
    }
    // Prints every line, waiting for each in turn.
    void print_all(Console& console)
    {
        for (std::optional<std::string>& line : lines_) {
            std::string text;
            {
                std::unique_lock held(lock_);
                known_.wait(held, [&line] { return line.has_value(); });
                text = *line;
            }
            console.line(text);
        }
    }
    bool any_failed()
    {
        std::lock_guard held(lock_);
        return failed_;
    }

private:
    std::mutex lock_;
    std::condition_variable known_;
    std::vector<std::optional<std::string>> lines_;
    bool failed_ = false;
};

// Runs work(i) for i = 0 ... count - 1 on up to `workers` threads, each
// taking the next file when it is done with one; the calling thread runs
// `meanwhile` (printing the lines) until they are all done.
void run_workers(std::size_t count, int workers, const std::function<void(std::size_t)>& work,
                 const std::function<void()>& meanwhile)
{
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> threads;
    for (int k = 0; k < workers; ++k) {
        try {
            threads.emplace_back(worker);
        } catch (const std::system_error&) {
            // The host gives no more threads: those it gave do the work.
            break;
        }
    }
    if (threads.empty())
        worker();
    meanwhile();
    for (std::thread& thread : threads)
        thread.join();
}

std::string file_line(const std::string& name, int result, const std::string& reason)
{
    if (result == 0)
        return name + ": written";
    std::string line = name + ": " + std::string(quantizer_error_message(result));
    if (!reason.empty())
        line += " (" + reason + ")";
    return line;
}

// Bytes of the budget held by the run itself for the whole set (the shared
// histogram and reduction), beside those the pictures hold.
class RunBytes {
public:
    explicit RunBytes(std::int64_t bytes)
        : bytes_(static_cast<std::size_t>(bytes)), held_(conventional_reserve(bytes_))
    {
    }
    ~RunBytes()
    {
        if (held_)
            conventional_unreserve(bytes_);
    }
    RunBytes(const RunBytes&) = delete;
    RunBytes& operator=(const RunBytes&) = delete;
    bool held() const { return held_; }

private:
    std::size_t bytes_;
    bool held_;
};

// The histogram of the whole set, counts added, and with /R the fine
// histogram of all its pictures.
struct SetCounts {
    std::mutex lock;
    std::unique_ptr<std::uint64_t[]> cells;
    FineHistogram fine;
    bool refine = false;
    int pictures = 0;
    int fine_pictures = 0; // those in the fine histogram
};

bool refines(const QuantizerSettings& settings) { return settings.refine && !settings.kessa_dither; }

std::int64_t set_counts_bytes(bool refine)
{
    return std::int64_t{color_key_count} * std::int64_t{sizeof(std::uint64_t)}
        + (refine ? std::int64_t{fine_bucket_count} * 16 : 0);
}

// The first pass over one picture: its colours counted into the set's.
int count_set_file(const std::string& input_name, MemoryShare& memory, SetCounts& counts)
{
    QuantizerInputFile file;
    file.handle = dos_open(input_name, DosAccess::read);
    if (file.handle < 0)
        return quantizer_cannot_open_input;
    std::string discarded;
    Console quiet(&discarded);
    std::optional<MemoryHold> hold;
    QuantizerInput input;
    if (int result =
            prepare_quantizer_input(file.handle, color_buffer_bytes(counts.refine), false, memory, hold, input, quiet);
        result != 0)
        return result;
    ColorTable table;
    if (!table.allocate())
        return quantizer_no_memory;
    if (int result = build_quantizer_histogram(input, table); result != 0)
        return result;
    FineHistogram fine;
    if (counts.refine) {
        if (!fine.allocate())
            return quantizer_no_memory;
        if (int result = add_picture_to_fine_histogram(input, fine); result != 0)
            return result;
    }
    std::lock_guard held(counts.lock);
    for (int key = 0; key < color_key_count; ++key)
        counts.cells[static_cast<std::size_t>(key)] += table.cell(static_cast<ColorKey>(key));
    // Past the fine histogram's limit the pictures still count for the
    // palette, but the refining is done over those taken before.
    if (counts.refine && counts.fine.add(fine))
        ++counts.fine_pictures;
    ++counts.pictures;
    return 0;
}

// The palette and mapping table of the whole set: every picture counted
// (one that can't be read gets its line and is left out), then the colours
// reduced as those of one picture are. Nothing in shared when no picture
// could be counted.
int make_shared_reduction(QuantizerSettings settings, const std::vector<QuantizerFileNames>& names, int workers,
                          MemoryShare& memory, FileLines& lines, std::unique_ptr<PictureReduction>& shared,
                          Console& console)
{
    SetCounts counts;
    counts.refine = refines(settings);
    counts.cells.reset(new (std::nothrow) std::uint64_t[color_key_count]());
    if (!counts.cells || (counts.refine && !counts.fine.allocate()))
        return quantizer_no_memory;
    console.print("Computing shared histogram of %d files...\n", static_cast<int>(names.size()));
    run_workers(
        names.size(), workers,
        [&](std::size_t i) {
            if (int result = count_set_file(names[i].input, memory, counts); result != 0)
                lines.set(i, file_line(names[i].input, result, ""), true);
        },
        [] {});
    if (counts.pictures == 0)
        return 0;

    auto reduction = std::make_unique<PictureReduction>();
    if (!reduction->table.allocate())
        return quantizer_no_memory;
    // A colour of more than 2^32 - 1 pixels over the whole set keeps that
    // count rather than wrapping to a few.
    for (int key = 0; key < color_key_count; ++key)
        reduction->table.cell(static_cast<ColorKey>(key)) = static_cast<ColorCell>(
            std::min<std::uint64_t>(counts.cells[static_cast<std::size_t>(key)], 0xFFFFFFFFu));
    const int image_colors = count_image_colors(reduction->table);
    console.print("Files have %d colors....\n", image_colors);
    if (counts.refine && counts.fine_pictures < counts.pictures)
        console.print("Refining over %d of the %d files (too many pixels for more)...\n", counts.fine_pictures,
                      counts.pictures);
    auto refine_colors = [&counts](FineColors& colors) {
        return counts.fine.list(colors) ? 0 : quantizer_no_memory;
    };
    if (int result = reduce_colors(settings, image_colors, refine_colors, console, *reduction); result != 0)
        return result;
    console.text("\n");
    shared = std::move(reduction);
    return 0;
}

// Two files of the set that would write one output refuse the run before
// any work (an input that is another file's output is one of them, since
// the output is named from the input): the text of the refusal, or nothing.
std::optional<std::string> clashing_files(const std::vector<QuantizerFileNames>& names)
{
    std::map<std::string, std::size_t> outputs;
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (const std::string* output : {&names[i].output, &names[i].png_output}) {
            if (output->empty())
                continue;
            auto [at, added] = outputs.emplace(dos_host_path(*output).value_or(*output), i);
            if (!added)
                return names[at->second].input + " and " + names[i].input + " would both be written to " + *output
                    + ".";
        }
    }
    return std::nullopt;
}

} // namespace

int picture_set_workers(std::size_t files)
{
    const std::int64_t wanted = setting_count("NUVEK_JOBS", core_count());
    return static_cast<int>(std::clamp<std::int64_t>(wanted, 1, static_cast<std::int64_t>(std::max<std::size_t>(files, 1))));
}

int reduce_picture_set(const QuantizerSettings& settings, const std::vector<std::string>& files,
                       const std::string& extension, Console& console)
{
    std::vector<QuantizerFileNames> names;
    for (const std::string& file : files)
        names.push_back(
            quantizer_file_names(file, extension, settings.output == output_pcx, settings.png_file != 0));
    if (auto clash = clashing_files(names)) {
        console.error_line(*clash);
        return 1;
    }
    const int workers = picture_set_workers(files.size());
    console.print("%d files, %d at a time\n\n", static_cast<int>(files.size()), workers);

    FileLines lines(files.size());
    MemoryShare memory;
    std::unique_ptr<PictureReduction> shared;
    std::optional<RunBytes> run_bytes;
    if (settings.shared_palette && quantizer_counts_colors(settings)) {
        // The set's counts and its reduction stay for the whole run; the
        // pictures share what is left.
        run_bytes.emplace(set_counts_bytes(refines(settings)) + color_buffer_bytes(refines(settings)));
        int result = run_bytes->held() ? make_shared_reduction(settings, names, workers, memory, lines, shared, console)
                                       : quantizer_no_memory;
        if (result != 0) {
            console.error_line(quantizer_error_message(result));
            return 1;
        }
        if (!shared) {
            lines.print_all(console);
            return 1;
        }
    }
    run_workers(
        files.size(), workers,
        [&](std::size_t i) {
            if (lines.known(i))
                return;
            std::string discarded;
            Console quiet(&discarded);
            const int result = reduce_quantizer_file(settings, files[i], extension, quiet, memory, shared.get());
            // The reason is this thread's own, so it is taken here.
            const std::string reason = quantizer_output_failure(result) ? dos_error_reason() : "";
            lines.set(i, file_line(names[i].input, result, reason), result != 0);
        },
        [&] { lines.print_all(console); });
    return lines.any_failed() ? 1 : 0;
}
