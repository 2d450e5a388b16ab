// Running nuvek headless on a script in a directory of its own, with its
// configuration there, and reading what it did: the trace of commands and
// error windows, the exit status and output, and screen snapshots.
#pragma once

#include "app/config_file.h"
#include "tests/testkit/testkit.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A configuration as nvsetup writes it, for the given normal-profile mode.
ConfigRecord standard_config(int mode_normal = 8);
void write_config_file(const testkit::TempDir& dir, const ConfigRecord& record, const std::string& name = "NUVEK.CFG");
// The configuration file a run left (a test failure when it is not the
// record's size).
ConfigRecord read_config_file(const testkit::TempDir& dir, const std::string& name = "NUVEK.CFG");

struct NuvekRun {
    testkit::RunResult result;
    std::vector<std::string> trace; // "command: ..." and "error window: ..." lines, in order
};

// The script runs after the program's start; nuvek's own directory is the
// configuration's (NUVEKCFG is the directory). The boards' variables are
// cleared, so there is no board unless `environment` sets them. With a
// watchdog, a run still going after that many seconds is killed (status
// 128 + 9), so that a run that stalls fails its test instead of hanging it.
NuvekRun run_nuvek(const testkit::TempDir& dir, const std::string& script, const std::vector<std::string>& arguments = {},
                   const std::map<std::string, std::string>& environment = {}, int watchdog_seconds = 0);

// nuvek started inside the test process, headless, without the boards'
// variables, on the configuration written to the directory; the About
// window is answered. With trace, commands go to standard error.
void start_nuvek_here(const testkit::TempDir& dir, const ConfigRecord& record, bool trace);
// The same, once in this process, in a directory that lasts as long; later
// calls only hand back the directory.
const testkit::TempDir& start_nuvek_once(const ConfigRecord& record, bool trace);

struct Snapshot {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::array<int, 3> at(int x, int y) const;
};
// A PPM snapshot the script wrote.
Snapshot read_snapshot(const std::string& path);
