// Keeping the filter-tree groups by difference: entries per device, sorted members per group, the
// display order by each group's smallest member.
#include "views/FilterGroupIndex.h"

#include "base/CodePage.h"
#include "base/Prefetch.h"
#include "base/Utils.h"
#include "views/DeviceTexts.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace orvelle {

namespace {

constexpr std::size_t LastSeenCategory = 0;
constexpr std::size_t LocationCategory = 1;
constexpr std::size_t TypeCategory = 2;
constexpr std::size_t ServicesCategory = 3;
constexpr std::size_t MakerCategory = 4;

} // namespace

std::size_t TFilterGroupIndex::TFoldedHash::operator()(const std::string& text) const {
    return HashFolded(text);
}

bool TFilterGroupIndex::TFoldedEqual::operator()(const std::string& a, const std::string& b) const {
    return EqualFolded(a, b);
}

const std::string& TFilterGroupIndex::TypeText(const TBTDevice& device) {
    auto [text, added] = FTypeTexts.try_emplace(DeviceTypeKey(device));
    if (added)
        text->second = DeviceTypeText(device);
    return text->second;
}

void TFilterGroupIndex::Mark(TCategory& groups, std::size_t id, const TMember& member, bool joins) {
    std::vector<std::pair<TMember, bool>>& pending = groups.Groups[id].Pending;
    if (pending.empty())
        groups.Touched.push_back(id);
    pending.emplace_back(member, joins);
}

void TFilterGroupIndex::Join(std::size_t category, std::uint64_t ordinal, TEntry& entry) {
    TCategory& groups = FCategories[category];
    const std::vector<std::string>& keys = entry.Keys->Texts[category];
    std::vector<std::size_t>& ids = entry.Keys->Ids[category];
    ids.clear();
    for (std::size_t sub = 0; sub < keys.size(); ++sub) {
        const auto [id, added] = groups.Ids.try_emplace(keys[sub], groups.Groups.size());
        if (added)
            groups.Groups.emplace_back();
        Mark(groups, id->second, {ordinal, static_cast<std::uint32_t>(sub)}, true);
        ids.push_back(id->second);
    }
    // A device without keys (no services, no maker) changes no group.
    FChanged[category] = FChanged[category] || !keys.empty();
}

void TFilterGroupIndex::Leave(std::size_t category, std::uint64_t ordinal, TEntry& entry) {
    TCategory& groups = FCategories[category];
    std::vector<std::size_t>& ids = entry.Keys->Ids[category];
    for (std::size_t sub = 0; sub < ids.size(); ++sub)
        Mark(groups, ids[sub], {ordinal, static_cast<std::uint32_t>(sub)}, false);
    FChanged[category] = FChanged[category] || !ids.empty();
    ids.clear();
}

void TFilterGroupIndex::Settle(TGroup& group) {
    std::vector<TMember>& members = group.Members;
    std::vector<std::pair<TMember, bool>>& pending = group.Pending;
    // A few changes are made one by one; many at once in one pass, so that a group that many devices
    // leave or join costs its size once and not once for each of them.
    constexpr std::size_t OneByOne = 8;
    if (pending.size() <= OneByOne) {
        for (const auto& [member, joins] : pending) {
            const auto place = std::lower_bound(members.begin(), members.end(), member);
            const bool present = place != members.end() && *place == member;
            if (joins && !present)
                members.insert(place, member);
            else if (!joins && present)
                members.erase(place);
        }
    } else {
        // The last change of each member decides whether it is in the group.
        std::stable_sort(pending.begin(), pending.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<TMember> joined;
        std::vector<TMember> left;
        for (std::size_t i = 0; i < pending.size(); ++i)
            if (i + 1 == pending.size() || pending[i + 1].first != pending[i].first)
                (pending[i].second ? joined : left).push_back(pending[i].first);
        std::vector<TMember> kept;
        kept.reserve(members.size());
        std::set_difference(members.begin(), members.end(), left.begin(), left.end(),
                            std::back_inserter(kept));
        members.clear();
        std::set_union(kept.begin(), kept.end(), joined.begin(), joined.end(), std::back_inserter(members));
    }
    pending.clear();
}

void TFilterGroupIndex::Settle(TCategory& groups) {
    // All the smallest members change at once: a device's key that moves from one group to another
    // may be the smallest member of both.
    for (const std::size_t id : groups.Touched)
        if (!groups.Groups[id].Members.empty())
            groups.Order.erase(groups.Groups[id].Members.front());
    for (const std::size_t id : groups.Touched) {
        TGroup& group = groups.Groups[id];
        Settle(group);
        if (!group.Members.empty())
            groups.Order.emplace(group.Members.front(), id);
    }
    groups.Touched.clear();
}

std::vector<TFilterGroupIndex::TEntry>::iterator TFilterGroupIndex::Place(std::uint64_t ordinal) {
    return std::lower_bound(FEntries.begin(), FEntries.end(), ordinal,
                            [](const TEntry& entry, std::uint64_t value) { return entry.Ordinal < value; });
}

void TFilterGroupIndex::Drop(TEntry& entry) {
    if (entry.Counted)
        for (std::size_t category = 0; category < FCategories.size(); ++category)
            Leave(category, entry.Ordinal, entry);
    FByTime.erase({entry.LastSeen, entry.Ordinal});
}

void TFilterGroupIndex::Forget(std::uint64_t ordinal) {
    const auto found = Place(ordinal);
    if (found == FEntries.end() || found->Ordinal != ordinal)
        return;
    Drop(*found);
    FEntries.erase(found);
}

void TFilterGroupIndex::LookAt(TBTDevice& device) {
    auto place = Place(device.Ordinal());
    const bool fresh = place == FEntries.end() || place->Ordinal != device.Ordinal();
    if (fresh) {
        place = FEntries.emplace(place);
        place->Ordinal = device.Ordinal();
    }
    Look(device, *place, fresh);
}

std::uint32_t TFilterGroupIndex::LocationIndex(const std::string& location) {
    const auto [index, added] =
        FLocationIndexes.try_emplace(location, static_cast<std::uint32_t>(FLocationTexts.size()));
    if (added)
        FLocationTexts.push_back(location);
    return index->second;
}

void TFilterGroupIndex::Look(TBTDevice& device, TEntry& entry, bool fresh) {
    const std::uint64_t ordinal = device.Ordinal();
    const std::int64_t now = FBoundaries[5] + ActiveSeconds;
    // The activity test of IsActive, at the moment the boundaries were taken.
    const bool counted =
        !FHideInactive || (device.LastSeen != 0 && now <= std::int64_t{device.LastSeen} + ActiveSeconds);
    // The keys follow from what they were made of, which is compared instead of the keys; the entry's
    // own fields decide most comparisons, so that an unchanged device costs no look at its keys.
    const char* const lastSeen = FBuckets->Text(device.LastSeen);
    const std::int64_t typeKey = DeviceTypeKey(device);
    const TRecordsState records{device.RawSDPRecords.Generation(), device.RawSDPRecords.size()};
    // A device without a maker is in no group of the category.
    std::string maker = DeviceMaker(device);
    TKeys& keys = *entry.Keys;
    const bool sameUUIDs =
        device.ServiceUUIDs.empty() ? !entry.HasServiceUUIDs : keys.ServiceUUIDs == device.ServiceUUIDs;
    const std::vector<std::string>& makers = keys.Texts[MakerCategory];
    const bool sameMaker = maker.empty() ? !entry.HasMaker : makers.size() == 1 && makers.front() == maker;
    const std::array<bool, FilterCategories.size()> same{
        !fresh && entry.LastSeenText == lastSeen,
        !fresh && FLocationTexts[entry.Location] == device.Location,
        !fresh && entry.TypeKey == typeKey,
        !fresh && entry.Records == records && sameUUIDs,
        sameMaker,
    };
    if (fresh || entry.LastSeen != device.LastSeen) {
        FByTime.erase({entry.LastSeen, ordinal});
        FByTime.emplace(device.LastSeen, ordinal);
        entry.LastSeen = device.LastSeen;
    }
    for (std::size_t category = 0; category < FCategories.size(); ++category) {
        if (counted == entry.Counted && same[category])
            continue;
        if (entry.Counted)
            Leave(category, ordinal, entry);
        if (!same[category]) {
            std::vector<std::string>& texts = keys.Texts[category];
            switch (category) {
            case LastSeenCategory:
                texts = {lastSeen};
                entry.LastSeenText = lastSeen;
                break;
            case LocationCategory:
                texts = {device.Location};
                entry.Location = LocationIndex(device.Location);
                break;
            case TypeCategory:
                texts = {TypeText(device)};
                entry.TypeKey = typeKey;
                break;
            case ServicesCategory:
                texts = ServiceNames(device);
                entry.Records = records;
                keys.ServiceUUIDs = device.ServiceUUIDs;
                entry.HasServiceUUIDs = !device.ServiceUUIDs.empty();
                break;
            default:
                texts.clear();
                if (!maker.empty())
                    texts.push_back(std::move(maker));
                entry.HasMaker = !texts.empty();
            }
        }
        if (counted)
            Join(category, ordinal, entry);
    }
    entry.Counted = counted;
}

void TFilterGroupIndex::LookAtEverything(TDeviceList& list) {
    // The list and the entries are both in the order of ordinals, so they are walked side by side: an
    // entry passed over belongs to a deleted device. A device added since has a greater ordinal than
    // every entry, and its new entry is appended.
    std::vector<TEntry> added;
    std::vector<std::uint64_t> deleted;
    std::size_t next = 0;
    const auto passOver = [this, &deleted, &next] {
        Drop(FEntries[next]);
        deleted.push_back(FEntries[next++].Ordinal);
    };
    constexpr int Ahead = 8;
    for (int i = 0; i < list.Count(); ++i) {
        if (i + Ahead < list.Count())
            Prefetch(list.GetDevice(i + Ahead));
        TBTDevice& device = list.GetDevice(i);
        while (next < FEntries.size() && FEntries[next].Ordinal < device.Ordinal())
            passOver();
        if (next < FEntries.size() && FEntries[next].Ordinal == device.Ordinal()) {
            Look(device, FEntries[next++], false);
        } else {
            added.emplace_back().Ordinal = device.Ordinal();
            Look(device, added.back(), true);
        }
    }
    while (next < FEntries.size())
        passOver();
    if (!deleted.empty())
        std::erase_if(FEntries, [&deleted](const TEntry& entry) {
            return std::binary_search(deleted.begin(), deleted.end(), entry.Ordinal);
        });
    const auto middle = static_cast<std::ptrdiff_t>(FEntries.size());
    FEntries.insert(FEntries.end(), std::make_move_iterator(added.begin()),
                    std::make_move_iterator(added.end()));
    // Only a list whose ordinals were not given in order of addition needs this.
    if (middle > 0 && !added.empty() &&
        FEntries[static_cast<std::size_t>(middle) - 1].Ordinal > added.front().Ordinal)
        std::inplace_merge(FEntries.begin(), FEntries.begin() + middle, FEntries.end(),
                           [](const TEntry& a, const TEntry& b) { return a.Ordinal < b.Ordinal; });
}

void TFilterGroupIndex::LookAtTimes(TDeviceList& list, const std::array<std::int64_t, 6>& before) {
    // A device's age text and activity depend on which boundaries its time lies at or after, so a move
    // of a boundary concerns the devices whose times lie between its old and new place.
    std::vector<std::uint64_t> concerned;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const std::int64_t from = std::min(FBoundaries[i], before[i]);
        const std::int64_t to = std::max(FBoundaries[i], before[i]);
        if (from == to || from > std::numeric_limits<std::int32_t>::max())
            continue;
        const auto low =
            static_cast<std::int32_t>(std::max<std::int64_t>(from, std::numeric_limits<std::int32_t>::min()));
        for (auto it = FByTime.lower_bound({low, 0}); it != FByTime.end() && it->first < to; ++it)
            concerned.push_back(it->second);
    }
    std::sort(concerned.begin(), concerned.end());
    concerned.erase(std::unique(concerned.begin(), concerned.end()), concerned.end());
    for (const std::uint64_t ordinal : concerned)
        if (TBTDevice* device = list.DeviceByOrdinal(ordinal))
            LookAt(*device);
}

void TFilterGroupIndex::Emit(std::size_t category) {
    const TCategory& groups = FCategories[category];
    std::vector<TFilterNodeData>& nodes = FGroups[category];
    nodes.clear();
    nodes.reserve(groups.Order.size());
    for (const auto& [first, id] : groups.Order) {
        // The group shows the form of its first member, the key met first in the device list.
        const std::string& key = Place(first.first)->Keys->Texts[category][first.second];
        nodes.push_back({false, key.empty() ? std::string("None") : key, FilterCategories[category].Kind, key,
                         static_cast<std::int32_t>(groups.Groups[id].Members.size())});
    }
}

const TFilterGroupIndex::TGroups& TFilterGroupIndex::Update(TDeviceList& list, bool hideInactive,
                                                            bool everything) {
    FChanged.fill(false);
    const std::int32_t now = Now();
    FMoment = now;
    const std::array<std::int64_t, 6> before = FBoundaries;
    FBuckets.emplace(now);
    const auto ages = FBuckets->Boundaries();
    FBoundaries = {ages[0], ages[1], ages[2], ages[3], ages[4], std::int64_t{now} - ActiveSeconds};

    const TDeviceListLock lock(list);
    std::vector<std::uint64_t> named;
    const bool journal =
        FStarted && hideInactive == FHideInactive &&
        list.ChangedSince(FStamp, [&named](std::uint64_t ordinal) { named.push_back(ordinal); });
    FStamp = list.Stamp();
    FHideInactive = hideInactive;
    if (!journal || everything) {
        LookAtEverything(list);
        FStarted = true;
    } else {
        std::sort(named.begin(), named.end());
        named.erase(std::unique(named.begin(), named.end()), named.end());
        for (const std::uint64_t ordinal : named) {
            if (TBTDevice* device = list.DeviceByOrdinal(ordinal))
                LookAt(*device);
            else
                Forget(ordinal);
        }
        LookAtTimes(list, before);
    }
    for (std::size_t category = 0; category < FCategories.size(); ++category) {
        Settle(FCategories[category]);
        if (FChanged[category])
            Emit(category);
    }
    return FGroups;
}

std::vector<std::uint64_t> TFilterGroupIndex::Members(std::int32_t kind, const std::string& value) const {
    std::vector<std::uint64_t> ordinals;
    for (std::size_t category = 0; category < FCategories.size(); ++category) {
        if (FilterCategories[category].Kind != kind)
            continue;
        const TCategory& groups = FCategories[category];
        const auto id = groups.Ids.find(value);
        if (id == groups.Ids.end())
            continue;
        // A device with the key more than once is a member once for each.
        for (const TMember& member : groups.Groups[id->second].Members)
            if (ordinals.empty() || ordinals.back() != member.first)
                ordinals.push_back(member.first);
    }
    return ordinals;
}

} // namespace orvelle
