// Helpers shared by the test suites: a temporary directory per test, running
// a program of the suite, reading and writing whole files and PPM snapshots,
// limiting the size files may grow to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testkit {

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

struct RunResult {
    int status = -1;      // exit status, or 128 + signal number
    std::string output;   // standard output
    std::string errors;   // standard error
};

// Runs a program of build/bin (or an absolute path) with arguments, in a
// working directory, with extra environment variables (an empty value
// removes the variable), and standard input from a string.
RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& working_directory = ".",
                      const std::map<std::string, std::string>& environment = {},
                      const std::string& input = {});

// The path of a program in build/bin.
std::string program_path(const std::string& name);
// True when a host program (a peer such as convert or pcxtoppm) is on PATH.
bool have_program(const std::string& name);
// Runs a shell command line; returns the exit status and standard output.
RunResult run_shell(const std::string& command_line);

std::vector<std::uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);
void write_text(const std::string& path, const std::string& text);

// While it lives, files of this process may not grow past a size: a write
// beyond it fails (SIGXFSZ is ignored), as on a full disk. The old limit and
// the old signal action come back when it goes.
class FileSizeLimit {
public:
    // False where the host ignores the limit (WebAssembly under Node): a
    // test that needs a full disk is skipped there.
    static bool enforced();
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct Kept;
    std::unique_ptr<Kept> kept_;
};

// A binary PPM (P6) picture: its size and RGB triples, row after row.
struct PpmPicture {
    bool p6 = false;               // the file began "P6" with a whole header
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // the triples the file holds, at most width * height
    bool complete() const
    {
        return rgb.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    }
};
// Reads a P6 file; p6 false (and no size) when it is not one.
PpmPicture read_ppm(const std::string& path);

} // namespace testkit
