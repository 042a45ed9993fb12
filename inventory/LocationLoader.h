// The session file's location lines applied in bulk: the same outcome as TSessionState::SetLocation
// called for each line, in time linear in the number of lines.
#pragma once

#include "inventory/SessionState.h"

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

namespace orvelle {

// Entries already in the location list are found through a hash of their case-folded text, and the
// list is sorted once, by Finish, instead of after every addition. Sorting a list that only grew and
// whose additions are unique gives the same order either way, the sort being stable.
class TLocationLoader {
public:
    explicit TLocationLoader(TSessionState& state);

    // As the state's SetLocation, except that the list is left unsorted until Finish. True when the
    // location was added to the list.
    bool SetLocation(const std::string& location);
    // The state's location list was replaced or emptied.
    void ListReplaced();
    // Sorts the list if SetLocation added to it since it was last replaced.
    void Finish();

private:
    // Positions in the location list, hashed and compared by the texts there without regard to case.
    struct TByText {
        const std::vector<std::string>* List;
        std::size_t operator()(std::size_t position) const;
        bool operator()(std::size_t a, std::size_t b) const;
    };

    TSessionState& FState;
    std::unordered_set<std::size_t, TByText, TByText> FKnown;
    // Whether FKnown holds every entry of the list, and whether entries were added since the list was
    // last replaced.
    bool FIndexed = false;
    bool FAdded = false;
};

} // namespace orvelle
