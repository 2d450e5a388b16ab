// The conventional-memory budget shared by the pictures a run reduces side
// by side: each picture holds the bytes its buffers need for as long as it
// is worked on. A picture that does not fit beside the others waits for
// them; one that does not fit with no other picture held is refused, as it
// would be in a run of its own.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

class MemoryShare {
public:
    // false when the budget has no room even with no other picture held.
    [[nodiscard]] bool take(std::size_t bytes);
    void give(std::size_t bytes);

private:
    std::mutex lock_;
    std::condition_variable released_;
    int holders_ = 0;
};

// The bytes of one picture, given back when it goes.
class MemoryHold {
public:
    MemoryHold(MemoryShare& share, std::size_t bytes) : share_(share), bytes_(bytes), held_(share.take(bytes)) {}
    ~MemoryHold()
    {
        if (held_)
            share_.give(bytes_);
    }
    MemoryHold(const MemoryHold&) = delete;
    MemoryHold& operator=(const MemoryHold&) = delete;
    bool held() const { return held_; }

private:
    MemoryShare& share_;
    std::size_t bytes_;
    bool held_;
};
