// Threads of the Fine Colours stages: a pool started at the first parallel
// loop, whose threads wait (without using the processor) between loops.
#include "engine/fine_workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

class WorkerPool {
public:
    explicit WorkerPool(int threads)
    {
        for (int i = 0; i < threads; ++i) {
            try {
                threads_.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    ~WorkerPool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    int threads() const { return static_cast<int>(threads_.size()); }

    // Runs parts 0 ... parts - 1 of the job; the caller's thread takes parts
    // too, so the loop ends even with no worker at all.
    void run(int parts, const std::function<void(int)>& job)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        job_ = &job;
        parts_ = parts;
        next_.store(0);
        done_ = 0;
        ++generation_;
        lock.unlock();
        wake_.notify_all();
        take_parts(job, parts);
        lock.lock();
        // Every worker that took up this loop has left it before the next
        // loop may start.
        finished_.wait(lock, [this] { return done_ == parts_ && active_ == 0; });
        job_ = nullptr;
    }

private:
    void take_parts(const std::function<void(int)>& job, int parts)
    {
        for (int part = next_.fetch_add(1); part < parts; part = next_.fetch_add(1)) {
            job(part);
            std::lock_guard<std::mutex> lock(mutex_);
            if (++done_ == parts_)
                finished_.notify_all();
        }
    }
    void serve()
    {
        unsigned seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && job_ != nullptr); });
            if (stopping_)
                return;
            seen = generation_;
            const std::function<void(int)>& job = *job_;
            const int parts = parts_;
            ++active_;
            lock.unlock();
            take_parts(job, parts);
            lock.lock();
            if (--active_ == 0)
                finished_.notify_all();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    const std::function<void(int)>* job_ = nullptr;
    int parts_ = 0;
    std::atomic<int> next_{0};
    int done_ = 0;
    int active_ = 0; // workers inside the current loop
    unsigned generation_ = 0;
    bool stopping_ = false;
};

// One loop at a time uses the pool; a loop started inside another one (or
// from a second thread meanwhile) runs on the calling thread alone.
std::mutex pool_use;

WorkerPool& pool()
{
    static WorkerPool workers(fine_thread_count() - 1);
    return workers;
}

} // namespace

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
    std::unique_lock<std::mutex> lock(pool_use, std::try_to_lock);
    if (parts == 1 || !lock.owns_lock()) {
        for (int part = 0; part < parts; ++part)
            work(part, bounds(part), bounds(part + 1));
        return parts;
    }
    const std::function<void(int)> job = [&](int part) { work(part, bounds(part), bounds(part + 1)); };
    pool().run(parts, job);
    return parts;
}
