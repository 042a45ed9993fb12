// The groups of the filter tree kept up to date by difference (TFilterGroupIndex): each device's group
// keys are kept, and a device is looked at again only when the list's change journal names it or the
// passing of time may have moved it to another age text or out of the active devices.
#pragma once

#include "views/FilterGroups.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvelle {

class TFilterGroupIndex {
public:
    using TGroups = std::array<std::vector<TFilterNodeData>, FilterCategories.size()>;

    // Brings the groups up to date with LIST under one hold of its lock and returns them, exactly as
    // BuildGroups counts them. Looks at the records that the list's journal names since the last
    // update and at those whose age text or activity the clock may have changed since; with
    // EVERYTHING, at every record, for changes that a writer did not report to the journal. A change of
    // HIDEINACTIVE looks at every record too. Work is proportional to what changed: an update that
    // finds nothing to look at does a constant amount of it.
    const TGroups& Update(TDeviceList& list, bool hideInactive, bool everything = false);

    // The categories whose groups (texts, counts or order) the last Update changed.
    const std::array<bool, FilterCategories.size()>& Changed() const { return FChanged; }

private:
    // A group member: a device's ordinal and the index of the key among the device's keys of the
    // category; the groups come in the order of their smallest member.
    using TMember = std::pair<std::uint64_t, std::uint32_t>;

    struct TFoldedHash {
        std::size_t operator()(const std::string& text) const;
    };
    struct TFoldedEqual {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    struct TGroup {
        // Ascending.
        std::vector<TMember> Members;
    };

    struct TCategory {
        // Keys equal without regard to letter case share one group.
        std::unordered_map<std::string, std::size_t, TFoldedHash, TFoldedEqual> Ids;
        std::vector<TGroup> Groups;
        // Smallest member -> group, for every group with members: the display order.
        std::map<TMember, std::size_t> Order;
    };

    // What the index knows of one device: its keys per category (whether it is counted or not), the
    // groups it is counted in, and the time it is filed under.
    struct TEntry {
        bool Counted = false;
        std::int32_t LastSeen = 0;
        std::array<std::vector<std::string>, FilterCategories.size()> Keys;
        std::array<std::vector<std::size_t>, FilterCategories.size()> Ids;
        std::uint64_t Visit = 0;
    };

    void Look(TBTDevice& device);
    void Forget(std::uint64_t ordinal);
    void Join(std::size_t category, std::uint64_t ordinal, TEntry& entry);
    void Leave(std::size_t category, std::uint64_t ordinal, TEntry& entry);
    void LookAtEverything(TDeviceList& list);
    // Looks at the devices whose times lie between the boundaries BEFORE and the current ones.
    void LookAtTimes(TDeviceList& list, const std::array<std::int64_t, 6>& before);
    void Emit(std::size_t category);
    const std::string& TypeText(const TBTDevice& device);

    bool FStarted = false;
    bool FHideInactive = false;
    std::uint64_t FStamp = 0;
    std::uint64_t FVisit = 0;
    // The age texts' boundaries (TAgeBuckets::Boundaries) and the first time still active.
    std::array<std::int64_t, 6> FBoundaries{};
    std::optional<TAgeBuckets> FBuckets;
    std::unordered_map<std::uint64_t, TEntry> FEntries;
    // (LastSeen, ordinal) of every device known, to find those that a move of the clock concerns.
    std::set<std::pair<std::int32_t, std::uint64_t>> FByTime;
    std::array<TCategory, FilterCategories.size()> FCategories;
    // The type text of each type key (DeviceTypeKey) met.
    std::unordered_map<std::int64_t, std::string> FTypeTexts;
    TGroups FGroups;
    std::array<bool, FilterCategories.size()> FChanged{};
};

} // namespace orvelle
