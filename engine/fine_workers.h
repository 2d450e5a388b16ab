// The Fine Colours stages spread their loops over the processor's cores: a
// range of work is cut into parts, each run on a thread of its own (the
// caller's thread takes the last part). Results never depend on how many
// threads there are: the stages add integers part by part, in part order.
#pragma once

#include <cstdint>
#include <functional>

// The threads a loop is spread over: the cores the host reports, at most 16;
// NUVEK_THREADS (1 ... 64) sets it for a run.
int fine_thread_count();

// Calls work(part, begin, end) for parts of [0, count), each at least
// min_part long, and returns the number of parts (0 for an empty range).
// A thread that cannot be started leaves its part to the caller's thread.
int fine_parallel(std::int64_t count, std::int64_t min_part,
                  const std::function<void(int part, std::int64_t begin, std::int64_t end)>& work);
