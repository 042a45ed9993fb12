// Look-ups in the generated tables of assigned numbers: a binary search over each sorted table.
#include "sdp/AssignedNumbers.h"

#include <algorithm>
#include <iterator>

namespace orvelle {

namespace {

// Pairs a value with its name; each included table is an array of these, kept in increasing Value
// order.
struct TAssignedName {
    std::uint16_t Value;
    const char* Name;
};

#include "sdp/AssignedNumbers.inc"

// Checks at compile time that every value is greater than the one before it, so a duplicate or
// out-of-order entry fails the build instead of making Find miss names.
template<std::size_t Size>
constexpr bool StrictlySorted(const TAssignedName (&table)[Size]) {
    return std::adjacent_find(std::begin(table), std::end(table), [](const auto& a, const auto& b) {
               return a.Value >= b.Value;
           }) == std::end(table);
}

static_assert(StrictlySorted(AppearanceCategories));
static_assert(StrictlySorted(AppearanceSubcategories));
static_assert(StrictlySorted(AdvertisedUUIDNames));

template<std::size_t Size>
const char* Find(const TAssignedName (&table)[Size], std::uint16_t value) {
    // lower_bound gives the first entry whose Value is not below VALUE, so the test that follows
    // must still reject a larger neighbour when VALUE itself is absent.
    const auto* entry =
        std::lower_bound(std::begin(table), std::end(table), value,
                         [](const auto& pair, std::uint16_t key) { return pair.Value < key; });
    return entry != std::end(table) && entry->Value == value ? entry->Name : nullptr;
}

} // namespace

std::string AppearanceCategoryName(std::uint16_t appearance) {
    // The category is the upper ten bits: 0x00C1 >> 6 is 3, so it is looked up as category 3.
    const char* category = Find(AppearanceCategories, static_cast<std::uint16_t>(appearance >> 6));
    return category != nullptr ? category : "";
}

std::string AppearanceText(std::uint16_t appearance) {
    std::string text = AppearanceCategoryName(appearance);
    // Sub-categories are keyed by the full 16-bit appearance, not by its low six bits.
    const char* subcategory = Find(AppearanceSubcategories, appearance);
    if (!text.empty() && subcategory != nullptr) {
        text += ": ";
        text += subcategory;
    }
    return text;
}

std::string AdvertisedUUIDName(const TGuid& uuid) {
    // Only a UUID equal to the base-UUID widening of its own Data1 counts as 16-bit; a difference
    // in any other bit sends it to the registry text.
    if (uuid.Data1 <= 0xFFFF && uuid == ShortUUIDToGUID(uuid.Data1)) {
        if (const char* name = Find(AdvertisedUUIDNames, static_cast<std::uint16_t>(uuid.Data1)))
            return name;
    }
    return GuidToText(uuid);
}

} // namespace orvelle
