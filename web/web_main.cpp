// nuvek in the browser: the working directory is the page's (kept in the
// browser between visits); the first visit writes a configuration for the
// 1024 x 768 x 256 mode, as `nvsetup --mode 27` does, and makes the sample
// photograph the page offers. Then nuvek starts as on the desktop, with the
// engine warmed up while it first waits for input (web/warm_up.h).
#include "app/command_line.h"
#include "app/main_loop.h"
#include "app/startup.h"
#include "platform/devices/web_idle.h"
#include "tools/common/console.h"
#include "tools/sample/nvsample.h"
#include "tools/setup/nvsetup.h"
#include "web/warm_up.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The sample photograph of the demo, as the page names it.
constexpr const char* sample_photograph = "PHOTO.TGA";

void first_visit()
{
    std::error_code ignored;
    if (std::filesystem::exists("NUVEK.CFG", ignored))
        return;
    Console console(stdout);
    if (nvsetup_main({"--mode", "27", "--load-dir", ".", "--save-dir", "."}, console) != 0)
        std::fprintf(stderr, "nuvek: the first configuration could not be written.\n");
    if (!std::filesystem::exists(sample_photograph, ignored)
        && nvsample_main({"-w", "1024", "-h", "768", sample_photograph}, console) != 0)
        std::fprintf(stderr, "nuvek: the sample photograph could not be made.\n");
}

} // namespace

int main(int argc, char** argv)
{
    first_visit();
    web_set_first_idle_work(warm_up_engine);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    start_up(parse_command_line(arguments));
    main_loop();
}
