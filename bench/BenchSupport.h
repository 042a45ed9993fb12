// What the benchmarks share: CPU clocks (of the process, of the calling thread, of finished children),
// samples with their minimum and median, `cp` of a file as the reference, and real service records
// for the generated inventories.
#pragma once

#include "tests/support/SampleRecords.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <vector>

namespace orvelle::bench {

inline double ClockSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// On a machine shared with other work, CPU time measures the work itself where the wall clock also
// measures the waiting for a core.
inline double ProcessSeconds() {
    return ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

inline double ThreadSeconds() {
    return ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
}

inline double ChildrenSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& value) {
        return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Several measurements of one thing: the minimum shows the work without interference, the median
// the typical run.
class TSamples {
public:
    void Add(double value) { FValues.push_back(value); }
    double Min() const { return *std::min_element(FValues.begin(), FValues.end()); }
    double Median() const {
        std::vector<double> sorted = FValues;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double Max() const { return *std::max_element(FValues.begin(), FValues.end()); }
    // The value below which the share P (0 to 1) of the samples lie.
    double Quantile(double p) const {
        std::vector<double> sorted = FValues;
        std::sort(sorted.begin(), sorted.end());
        return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
    }
    std::size_t Count() const { return FValues.size(); }

private:
    std::vector<double> FValues;
};

// CPU seconds (user and system) of one `cp FROM TO` run as a child process.
inline double CopyCpuSeconds(const std::string& from, const std::string& to) {
    const double before = ChildrenSeconds();
    const std::string command = "cp '" + from + "' '" + to + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "bench: %s failed\n", command.c_str());
        std::exit(1);
    }
    return ChildrenSeconds() - before;
}

// The six sample records (object push, headset, hands-free gateway, printer, keyboard, network access
// point) with record handles of their own for device INDEX, so that no two devices store the same
// bytes while every record still parses and names its service.
inline std::vector<std::string> DeviceRecords(std::uint32_t index) {
    // Attribute 0x0000 (the handle) as an unsigned 32-bit value: id 0x09 0x0000, type 0x0A.
    constexpr std::string_view HandleAttribute("\x09\x00\x00\x0A", 4);
    std::vector<std::string> records;
    static const std::vector<TSampleRecord> samples = SampleRecords();
    std::uint32_t number = 0;
    for (const TSampleRecord& sample : samples) {
        std::string bytes = sample.Bytes;
        const std::size_t at = bytes.find(HandleAttribute);
        if (at != std::string::npos && at + 8 <= bytes.size()) {
            const std::uint32_t handle = 0x00010000 + index * 8 + number;
            for (int i = 0; i < 4; ++i)
                bytes[at + 4 + static_cast<std::size_t>(i)] = static_cast<char>(handle >> (24 - 8 * i));
        }
        records.push_back(std::move(bytes));
        ++number;
    }
    return records;
}

} // namespace orvelle::bench
