// The groups of the filter tree: the node record, the categories and the builder that counts the
// devices of each group.
#pragma once

#include "inventory/DeviceList.h"
#include "views/DeviceFilter.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvelle {

struct TFilterNodeData {
    bool IsCategory = false;
    // The category name; for a group its key, or "None" when the key is empty.
    std::string Text;
    std::int32_t Kind = fkNone;
    // The group key, unchanged (possibly empty); empty for a category.
    std::string Value;
    std::int32_t GroupCount = 0;

    bool operator==(const TFilterNodeData&) const = default;
};

struct TFilterCategory {
    const char* Text;
    TFilterKind Kind;
    // Shown only while it has groups. Such categories come after all the others.
    bool Optional = false;
};

// The categories at the root of the tree, in display order. A device without a maker is in no group
// of "Maker", so the category shows only when some device has one.
inline constexpr std::array<TFilterCategory, 5> FilterCategories{{
    {"Last Seen", fkLastSeen},
    {"Location", fkLocation},
    {"Type", fkType},
    {"Services", fkService},
    {"Maker", fkMaker, true},
}};

// The group nodes of each category, in the order of FilterCategories; in each, the groups come in the
// order their keys are first met in the device list. Keys that differ only in letter case form one
// group under the form met first; a device that the hiding option leaves out is not counted. All of them
// are counted in one pass under one hold of the device list's lock, so they describe the same state
// of the list.
std::array<std::vector<TFilterNodeData>, FilterCategories.size()> BuildGroups(TDeviceList& list,
                                                                              bool hideInactive);

} // namespace orvelle
