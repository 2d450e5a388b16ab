// Test helpers: temporary directories, child processes, whole files, PPM
// snapshots, a file-size limit.
#include "tests/testkit/testkit.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testkit {

// Gives the test suites scratch directories, child processes, whole-file access, a PPM reader and
// an artificial full disk. Running programs rests on one function: have_program calls run_shell,
// which calls run_program, and that one forks, feeds the input, drains both output streams and
// only then collects the exit status. TempDir and FileSizeLimit tie their effect to an object's
// lifetime and undo it in the destructor.
TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/nuvek-test-XXXXXX";
    // mkdtemp replaces the six X in place, so the pattern has to be a writable string, and it
    // holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The overload with an error code does not report failure by throwing, which would end the
    // program from inside a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string program_path(const std::string& name)
{
    const char* bin = std::getenv("NUVEK_BIN");
    std::string directory = bin != nullptr ? bin : "bin";
    return directory + "/" + name;
}

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& working_directory, const std::map<std::string, std::string>& environment,
                      const std::string& input)
{
    // A bare name is looked up in the program directory; anything with a slash, such as /bin/sh,
    // is used as it stands.
    std::string path = program.find('/') == std::string::npos ? program_path(program) : program;
    int out_pipe[2], err_pipe[2], in_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0 || pipe(in_pipe) != 0)
        return {};
    pid_t child = fork();
    if (child < 0) {
        // No process could be started (WebAssembly under Node has none):
        // the run fails, as an unknown program would.
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], in_pipe[0], in_pipe[1]})
            close(fd);
        return {};
    }
    if (child == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // The copies on 0, 1 and 2 remain. If the child kept the write end of its own input pipe,
        // it would never see the end of its input.
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], in_pipe[0], in_pipe[1]})
            close(fd);
        // _exit skips the exit handlers and stream buffers copied from the test process, which
        // would otherwise run or be written twice. Status 126 means the directory could not be
        // entered, 127 that the program could not be started.
        if (chdir(working_directory.c_str()) != 0)
            _exit(126);
        for (const auto& [name, value] : environment) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    // The parent must drop its write ends, or the reads below would never meet the end of the
    // streams and the loop would not finish.
    close(out_pipe[1]);
    close(err_pipe[1]);
    close(in_pipe[0]);
    if (!input.empty()) {
        ssize_t ignored = write(in_pipe[1], input.data(), input.size());
        (void)ignored;
    }
    close(in_pipe[1]);

    RunResult result;
    // Both streams are drained together, so the child cannot stall on a full error pipe while the
    // parent waits for output.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_count = 2;
    char buffer[65536];
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got <= 0) {
                close(fds[i].fd);
                // poll skips negative descriptors and clears their events, so a finished stream
                // stays out of the later rounds.
                fds[i].fd = -1;
                --open_count;
            } else {
                (i == 0 ? result.output : result.errors).append(buffer, static_cast<std::size_t>(got));
            }
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A program ended by signal 6 gives 134.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

bool have_program(const std::string& name)
{
    return run_shell("command -v " + name + " >/dev/null 2>&1").status == 0;
}

RunResult run_shell(const std::string& command_line)
{
    return run_program("/bin/sh", {"-c", command_line});
}

std::vector<std::uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_text(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

PpmPicture read_ppm(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = read_file(path);
    // The header: "P6", width, height and the largest value, then one space.
    const std::string header(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bytes.size(), 64)));
    std::istringstream in(header);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    PpmPicture picture;
    if (magic != "P6" || !in || width <= 0 || height <= 0 || in.tellg() < 0)
        return picture;
    picture.p6 = true;
    picture.width = width;
    picture.height = height;
    // For the header "P6\n2 1\n255\n" the position after 255 is 10, so the triples start at 11,
    // past the single separator, and size is 2 * 1 * 3 = 6.
    const std::size_t start = static_cast<std::size_t>(in.tellg()) + 1;
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    // A file cut short yields fewer triples, which complete() reports; bytes beyond the picture
    // are dropped.
    if (start < bytes.size())
        picture.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                           bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), start + size)));
    return picture;
}

struct FileSizeLimit::Kept {
    struct sigaction action {};
    rlimit limit {};
};

bool FileSizeLimit::enforced()
{
#ifdef __EMSCRIPTEN__
    return false;
#else
    return true;
#endif
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) : kept_(std::make_unique<Kept>())
{
    struct sigaction ignore {};
    // By default SIGXFSZ ends the process. It is ignored before the limit drops, so an oversized
    // write returns an error instead.
    ignore.sa_handler = SIG_IGN;
    EXPECT_EQ(sigaction(SIGXFSZ, &ignore, &kept_->action), 0);
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &kept_->limit), 0);
    rlimit small = kept_->limit;
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without privileges.
    small.rlim_cur = static_cast<rlim_t>(bytes);
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
}

FileSizeLimit::~FileSizeLimit()
{
    // The limit goes back first; in the other order a write in between could still meet the small
    // limit with the signal active again.
    setrlimit(RLIMIT_FSIZE, &kept_->limit);
    sigaction(SIGXFSZ, &kept_->action, nullptr);
}

} // namespace testkit
