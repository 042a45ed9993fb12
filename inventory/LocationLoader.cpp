// Location lines of a session file applied with a hash set of the known locations and one sort.
#include "inventory/LocationLoader.h"

#include "base/CodePage.h"

namespace orvelle {

std::size_t TLocationLoader::TByText::operator()(std::size_t position) const {
    return HashFolded((*List)[position]);
}

bool TLocationLoader::TByText::operator()(std::size_t a, std::size_t b) const {
    return EqualFolded((*List)[a], (*List)[b]);
}

TLocationLoader::TLocationLoader(TSessionState& state)
    : FState(state), FKnown(0, TByText{&state.LocationList}, TByText{&state.LocationList}) {}

bool TLocationLoader::SetLocation(const std::string& location) {
    {
        const TDeviceListLock guard(*FState.FDeviceList);
        FState.FLocation = location;
    }
    std::vector<std::string>& list = FState.LocationList;
    if (!FIndexed) {
        FKnown.clear();
        for (std::size_t position = 0; position < list.size(); ++position)
            FKnown.insert(position);
        FIndexed = true;
    }
    // The new entry is looked up from its place at the end, and taken away again when it is known.
    list.push_back(location);
    if (FKnown.insert(list.size() - 1).second) {
        FAdded = true;
        return true;
    }
    list.pop_back();
    return false;
}

void TLocationLoader::ListReplaced() {
    FKnown.clear();
    FIndexed = false;
    FAdded = false;
}

void TLocationLoader::Finish() {
    if (FAdded)
        TSessionState::SortLocationList(FState.LocationList);
    FAdded = false;
}

} // namespace orvelle
