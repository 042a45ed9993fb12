// The clock of a test: every time stamp the program reads comes from it while it lives, and from the
// system clock again afterwards.
#pragma once

#include "base/Utils.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace orvelle::test {

class TTestClock {
public:
    explicit TTestClock(std::int32_t now) : FNow(std::make_shared<std::atomic<std::int32_t>>(now)) {
        SetClock([now = FNow]() -> std::int32_t { return now->load(); });
    }
    ~TTestClock() { SetClock({}); }
    TTestClock(const TTestClock&) = delete;
    TTestClock& operator=(const TTestClock&) = delete;

    void Set(std::int32_t now) { FNow->store(now); }
    std::int32_t Get() const { return FNow->load(); }

private:
    std::shared_ptr<std::atomic<std::int32_t>> FNow;
};

} // namespace orvelle::test
