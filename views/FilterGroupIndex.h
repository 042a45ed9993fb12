// The groups of the filter tree kept up to date by difference (TFilterGroupIndex): each device's group
// keys are kept, and a device is looked at again only when the list's change journal names it or the
// passing of time may have moved it to another age text or out of the active devices.
#pragma once

#include "views/FilterGroups.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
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

    // The clock's time at the last Update, at which it took the age texts and the hiding option.
    std::int32_t Moment() const { return FMoment; }
    // The ordinals, ascending, of the devices counted by the last Update in the group of KIND (a filter
    // kind of a category) whose key is VALUE without regard to letter case: every device that a
    // TDeviceFilter of KIND and VALUE made at Moment() admits, if the list has not changed since.
    std::vector<std::uint64_t> Members(std::int32_t kind, const std::string& value) const;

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
        // Ascending, as of the last update.
        std::vector<TMember> Members;
        // The members joining (true) and leaving since, in the order they came: an update applies them
        // once it has looked at every device it looks at.
        std::vector<std::pair<TMember, bool>> Pending;
    };

    struct TCategory {
        // Keys equal without regard to letter case share one group.
        std::unordered_map<std::string, std::size_t, TFoldedHash, TFoldedEqual> Ids;
        std::vector<TGroup> Groups;
        // Smallest member -> group, for every group with members: the display order.
        std::map<TMember, std::size_t> Order;
        // The groups with pending changes.
        std::vector<std::size_t> Touched;
    };

    // The generation and number of a device's service records: the same pair means the same records.
    using TRecordsState = std::pair<std::uint64_t, std::size_t>;

    // The keys of one device per category (whether it is counted or not), the groups it is counted in,
    // and the advertised service UUIDs its services' names were made of, besides the records. Looked
    // at only when what the keys were made of changed.
    struct TKeys {
        std::vector<std::string> ServiceUUIDs;
        std::array<std::vector<std::string>, FilterCategories.size()> Texts;
        std::array<std::vector<std::size_t>, FilterCategories.size()> Ids;
    };

    // What the index knows of one device: whether it is counted, the time it is filed under, and what
    // its keys were made of, which an update compares with the device's fields. Kept small, since an
    // update that looks at every device reads every entry.
    struct TEntry {
        std::uint64_t Ordinal = 0;
        std::int32_t LastSeen = 0;
        // The location key's index in FLocationTexts.
        std::uint32_t Location = 0;
        // One of the texts of TAgeBuckets.
        const char* LastSeenText = nullptr;
        // DeviceTypeKey of the type text.
        std::int64_t TypeKey = 0;
        TRecordsState Records;
        bool Counted = false;
        bool HasServiceUUIDs = false;
        bool HasMaker = false;
        std::unique_ptr<TKeys> Keys = std::make_unique<TKeys>();
    };

    // The first entry whose ordinal is not less than ORDINAL.
    std::vector<TEntry>::iterator Place(std::uint64_t ordinal);
    // Looks at DEVICE, making its entry if it has none.
    void LookAt(TBTDevice& device);
    // The index of LOCATION in FLocationTexts, where it is added if it is not there yet.
    std::uint32_t LocationIndex(const std::string& location);
    // Brings ENTRY, the entry of DEVICE (FRESH: just made), up to the device's fields.
    void Look(TBTDevice& device, TEntry& entry, bool fresh);
    // Takes ENTRY out of its groups and of FByTime.
    void Drop(TEntry& entry);
    void Forget(std::uint64_t ordinal);
    // Notes that MEMBER joins or leaves the group ID of GROUPS.
    static void Mark(TCategory& groups, std::size_t id, const TMember& member, bool joins);
    void Join(std::size_t category, std::uint64_t ordinal, TEntry& entry);
    void Leave(std::size_t category, std::uint64_t ordinal, TEntry& entry);
    // Applies the pending changes of GROUP.
    static void Settle(TGroup& group);
    // Applies the pending changes of the groups of GROUPS and puts them in order.
    static void Settle(TCategory& groups);
    void LookAtEverything(TDeviceList& list);
    // Looks at the devices whose times lie between the boundaries BEFORE and the current ones.
    void LookAtTimes(TDeviceList& list, const std::array<std::int64_t, 6>& before);
    void Emit(std::size_t category);
    const std::string& TypeText(const TBTDevice& device);

    bool FStarted = false;
    std::int32_t FMoment = 0;
    bool FHideInactive = false;
    std::uint64_t FStamp = 0;
    // The age texts' boundaries (TAgeBuckets::Boundaries) and the first time still active.
    std::array<std::int64_t, 6> FBoundaries{};
    std::optional<TAgeBuckets> FBuckets;
    // In the order of ordinals.
    std::vector<TEntry> FEntries;
    // (LastSeen, ordinal) of every device known, to find those that a move of the clock concerns.
    std::set<std::pair<std::int32_t, std::uint64_t>> FByTime;
    std::array<TCategory, FilterCategories.size()> FCategories;
    // Every location met, each once byte for byte: an entry's location is compared with its device's
    // without a search or a hash.
    std::vector<std::string> FLocationTexts;
    std::unordered_map<std::string, std::uint32_t> FLocationIndexes;
    // The type text of each type key (DeviceTypeKey) met.
    std::unordered_map<std::int64_t, std::string> FTypeTexts;
    TGroups FGroups;
    std::array<bool, FilterCategories.size()> FChanged{};
};

} // namespace orvelle
