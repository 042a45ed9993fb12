// The active filter of the main window and the test that decides whether a device is shown: the
// filter kinds, the last-seen age texts and the device test.
#pragma once

#include "base/CodePage.h"
#include "inventory/BTDevice.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvelle {

enum TFilterKind : std::int32_t { fkNone, fkLocation, fkType, fkLastSeen, fkService, fkMaker };

// The last-seen age texts relative to one moment: "Now", "Last Hour", "Today", "Yesterday",
// "This Month" or "Old". The local-time boundaries are worked out once, so that texts for a whole
// device list cost one comparison each.
class TAgeBuckets {
public:
    explicit TAgeBuckets(std::int32_t now);
    const char* Text(std::int32_t time) const;
    // The first times of "Now", of "Last Hour" or newer, "Today" or newer, "Yesterday" or newer and
    // "This Month" or newer: Text changes only where a time crosses one of them.
    std::array<std::int64_t, 5> Boundaries() const;

private:
    std::int64_t FNow;
    std::int64_t FTodayStart;
    // None (INT64_MAX) on the first day of a year: the day before belongs to another year, which
    // counts as "Old".
    std::int64_t FYesterdayStart;
    std::int64_t FMonthStart;
};

// The age text of TIME at the current clock.
std::string AgeBucketText(std::int32_t time);

// The device test for one rebuild: the hiding option first, then the active filter, both at one
// moment, the clock's when the filter is made or the given one. The caller holds the device list's
// lock while testing.
class TDeviceFilter {
public:
    TDeviceFilter(std::int32_t kind, std::string value, bool hideInactive);
    TDeviceFilter(std::int32_t kind, std::string value, bool hideInactive, std::int32_t now);

    // Whether the hiding option lets DEVICE through (the active filter plays no part): whether the
    // device is active at the filter's moment, as IsActive tells at the clock's.
    bool HidingAdmits(const TBTDevice& device) const {
        return !FHideInactive ||
               (device.LastSeen != 0 && FNow <= static_cast<std::int64_t>(device.LastSeen) + ActiveSeconds);
    }
    bool Admits(TBTDevice& device) const;

private:
    std::int64_t FNow;
    std::int32_t FKind;
    std::string FValue;
    bool FHideInactive;
    TAgeBuckets FBuckets;
    // For a type filter: whether each type key (DeviceTypeKey) met so far has the value as its text.
    mutable std::unordered_map<std::int64_t, bool> FTypeMatches;
};

} // namespace orvelle
