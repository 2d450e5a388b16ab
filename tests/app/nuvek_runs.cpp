// Running nuvek headless for the tests.
#include "tests/app/nuvek_runs.h"

#include "app/command_line.h"
#include "app/startup.h"
#include "platform/devices/script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <utility>

// Prepares a configuration, runs nuvek on it and collects what the run left. A test builds a
// record, writes it to its temporary directory and passes the same directory to the run, which
// finds configuration and script there through environment variables. The program runs either as a
// child process, whose error output is filtered into the trace, or inside the test process, where
// the environment and script have to be in place before the start.
ConfigRecord standard_config(int mode_normal)
{
    ConfigRecord record;
    for (std::size_t i = 0; i < config_signature.size(); ++i)
        record.bytes[i] = static_cast<std::uint8_t>(config_signature[i]);
    record.bytes[config_swap_drive_offset] = '0';
    OptionSet normal;
    normal.combine_mode = 1;
    normal.target_size = 256;
    normal.sort_mode = 1;
    // The copies keep whatever is not set again: 16 colours differ from normal only in the target
    // size, 2 colours also in method and sorting.
    OptionSet sixteen = normal;
    sixteen.target_size = 16;
    OptionSet two = normal;
    two.method = 8;
    two.target_size = 2;
    two.sort_mode = 0;
    record.set_options(DisplayProfile::normal, normal);
    record.set_options(DisplayProfile::colors_16, sixteen);
    record.set_options(DisplayProfile::colors_2, two);
    record.set_word(config_mode_normal_offset, static_cast<std::int16_t>(mode_normal));
    record.set_word(config_mode_16_offset, 4);
    record.set_word(config_mode_2_offset, 2);
    record.set_word(config_use_ems_offset, 1);
    return record;
}

void write_config_file(const testkit::TempDir& dir, const ConfigRecord& record, const std::string& name)
{
    testkit::write_file(dir.file(name), std::vector<std::uint8_t>(record.bytes.begin(), record.bytes.end()));
}

namespace {

// The boards' variables: a run has no board unless a test asks for one.
constexpr const char* board_variables[] = {"TARGASET", "TARGA", "EV680", "EV683", "NUVEK_BOARD", "NUVEK_VIDEO"};

} // namespace

ConfigRecord read_config_file(const testkit::TempDir& dir, const std::string& name)
{
    const std::vector<std::uint8_t> bytes = testkit::read_file(dir.file(name));
    ConfigRecord record;
    EXPECT_EQ(bytes.size(), record.bytes.size()) << name;
    // The size check does not stop the test, so the copy takes the shorter length; a short file
    // leaves the rest of the record as constructed.
    std::copy_n(bytes.begin(), std::min(bytes.size(), record.bytes.size()), record.bytes.begin());
    return record;
}

NuvekRun run_nuvek(const testkit::TempDir& dir, const std::string& script, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment, int watchdog_seconds)
{
    testkit::write_text(dir.file("run.script"), script);
    std::map<std::string, std::string> env = {{"NUVEK_HEADLESS", "1"},
                                              {"NUVEK_TRACE", "1"},
                                              {"NUVEK_SCRIPT", dir.file("run.script")},
                                              {"NUVEKCFG", dir.path().string()}};
    // The boards' variables are emptied before the caller's environment is applied, so a test that
    // names one still gets its value.
    for (const char* name : board_variables)
        env[name] = "";
    for (const auto& [name, value] : environment)
        env[name] = value;
    NuvekRun run;
    if (watchdog_seconds > 0) {
        // Here timeout is the program started, so nuvek's full path and its arguments follow the
        // signal and the seconds.
        std::vector<std::string> watched = {"-s", "KILL", std::to_string(watchdog_seconds), testkit::program_path("nuvek")};
        watched.insert(watched.end(), arguments.begin(), arguments.end());
        run.result = testkit::run_program("/usr/bin/timeout", watched, dir.path().string(), env);
    } else {
        run.result = testkit::run_program("nuvek", arguments, dir.path().string(), env);
    }
    // Only lines that begin with one of the two prefixes enter the trace; the complete text stays
    // in result.errors for failure messages.
    std::istringstream lines(run.result.errors);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("command: ", 0) == 0 || line.rfind("error window: ", 0) == 0)
            run.trace.push_back(line);
    return run;
}

void start_nuvek_here(const testkit::TempDir& dir, const ConfigRecord& record, bool trace)
{
    setenv("NUVEK_HEADLESS", "1", 1);
    if (trace)
        setenv("NUVEK_TRACE", "1", 1);
    else
        unsetenv("NUVEK_TRACE");
    setenv("NUVEKCFG", dir.path().string().c_str(), 1);
    for (const char* name : board_variables)
        unsetenv(name);
    write_config_file(dir, record);
    // The Enter must be waiting before the start, because the About window is answered during it.
    script_load_text("key Enter\n");
    start_up(CommandLine{});
}

const testkit::TempDir& start_nuvek_once(const ConfigRecord& record, bool trace)
{
    // The directory is static, so it outlasts the test that started the program. The record and
    // trace of later calls have no effect.
    static testkit::TempDir dir;
    static bool started = false;
    if (!started) {
        start_nuvek_here(dir, record, trace);
        started = true;
    }
    return dir;
}

std::array<int, 3> Snapshot::at(int x, int y) const
{
    // For a picture 640 wide, (500, 200) is byte (200 * 640 + 500) * 3 = 385500. Reading past the
    // end throws, so an empty snapshot has no readable pixel.
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {rgb.at(i), rgb.at(i + 1), rgb.at(i + 2)};
}

Snapshot read_snapshot(const std::string& path)
{
    testkit::PpmPicture picture = testkit::read_ppm(path);
    if (!picture.p6)
        return {};
    return Snapshot{picture.width, picture.height, std::move(picture.rgb)};
}
