// The device test and its helpers.
#include "views/DeviceFilter.h"

#include "base/CodePage.h"
#include "base/Utils.h"
#include "inventory/LowEnergyTexts.h"
#include "views/DeviceTexts.h"

#include <algorithm>
#include <limits>

namespace orvelle {

namespace {

// Local midnight of the day that LOCAL describes, DAYSBACK days earlier, or of its month's first day.
std::int64_t LocalStart(std::tm local, int daysBack, bool monthStart) {
    local.tm_sec = 0;
    local.tm_min = 0;
    local.tm_hour = 0;
    local.tm_mday = monthStart ? 1 : local.tm_mday - daysBack;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

} // namespace

TAgeBuckets::TAgeBuckets(std::int32_t now) : FNow(now) {
    const std::time_t nowTime = now;
    std::tm local{};
    localtime_r(&nowTime, &local);
    FTodayStart = LocalStart(local, 0, false);
    FYesterdayStart =
        local.tm_yday == 0 ? std::numeric_limits<std::int64_t>::max() : LocalStart(local, 1, false);
    FMonthStart = LocalStart(local, 0, true);
}

const char* TAgeBuckets::Text(std::int32_t time) const {
    // Times at least an hour old lie before the current moment, so "same day as now" means "at or
    // after today's midnight", and so on for the day before and the month.
    const std::int64_t age = FNow - time;
    if (age < 300)
        return "Now";
    if (age < 3600)
        return "Last Hour";
    if (time >= FTodayStart)
        return "Today";
    if (time >= FYesterdayStart)
        return "Yesterday";
    if (time >= FMonthStart)
        return "This Month";
    return "Old";
}

std::array<std::int64_t, 5> TAgeBuckets::Boundaries() const {
    return {FNow - 299, FNow - 3599, FTodayStart, FYesterdayStart, FMonthStart};
}

std::string AgeBucketText(std::int32_t time) {
    return TAgeBuckets(Now()).Text(time);
}

TDeviceFilter::TDeviceFilter(std::int32_t kind, std::string value, bool hideInactive)
    : TDeviceFilter(kind, std::move(value), hideInactive, Now()) {}

TDeviceFilter::TDeviceFilter(std::int32_t kind, std::string value, bool hideInactive, std::int32_t now)
    : FNow(now), FKind(kind), FValue(std::move(value)), FHideInactive(hideInactive), FBuckets(now) {}

bool TDeviceFilter::Admits(TBTDevice& device) const {
    if (!HidingAdmits(device))
        return false;
    switch (FKind) {
    case fkLocation:
        return device.Location == FValue;
    case fkType: {
        // Type texts repeat across devices: each type key is described once per filter.
        const auto [match, added] = FTypeMatches.try_emplace(DeviceTypeKey(device));
        if (added)
            match->second = DeviceTypeText(device) == FValue;
        return match->second;
    }
    case fkLastSeen:
        return FBuckets.Text(device.LastSeen) == FValue;
    case fkService: {
        // The names of ServiceNames, looked at without copying the records' names.
        const auto named = [this](const std::string& name) { return EqualFolded(name, FValue); };
        const std::vector<std::string>& records = device.AdvertisedServices();
        return std::any_of(records.begin(), records.end(), named) ||
               std::any_of(device.ServiceUUIDs.begin(), device.ServiceUUIDs.end(),
                           [&named](const std::string& uuid) { return named(AdvertisedServiceName(uuid)); });
    }
    case fkMaker:
        return EqualFolded(DeviceMaker(device), FValue);
    default:
        return true;
    }
}

} // namespace orvelle
