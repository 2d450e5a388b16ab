// Threads of the Fine Colours stages.
#include "engine/fine_workers.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

int fine_thread_count()
{
    static const int count = [] {
        if (const char* text = std::getenv("NUVEK_THREADS")) {
            char* end = nullptr;
            const long wanted = std::strtol(text, &end, 10);
            if (end != text && *end == '\0' && wanted >= 1 && wanted <= 64)
                return static_cast<int>(wanted);
        }
        const unsigned cores = std::thread::hardware_concurrency();
        return static_cast<int>(std::clamp(cores, 1u, 16u));
    }();
    return count;
}

int fine_parallel(std::int64_t count, std::int64_t min_part,
                  const std::function<void(int part, std::int64_t begin, std::int64_t end)>& work)
{
    if (count <= 0)
        return 0;
    const std::int64_t most = std::max<std::int64_t>(1, count / std::max<std::int64_t>(min_part, 1));
    const int parts = static_cast<int>(std::min<std::int64_t>(fine_thread_count(), most));
    auto bounds = [&](int part) { return count * part / parts; };
    std::vector<std::thread> threads;
    std::vector<int> left_over;
    for (int part = 0; part + 1 < parts; ++part) {
        try {
            threads.emplace_back(work, part, bounds(part), bounds(part + 1));
        } catch (const std::system_error&) {
            left_over.push_back(part);
        }
    }
    work(parts - 1, bounds(parts - 1), count);
    for (int part : left_over)
        work(part, bounds(part), bounds(part + 1));
    for (std::thread& thread : threads)
        thread.join();
    return parts;
}
