// Collation ranks: the keys of the texts met so far, in order, and the ranks taken from that order.
#include "views/CollationRanks.h"

#include <algorithm>
#include <cstring>

namespace orvelle {

namespace {

// The collation key of a text (UTF-8).
std::string CollationKey(std::string_view text) {
    // The C library wants a NUL-terminated text.
    const std::string terminated(text);
    std::string key(terminated.size() + 16, '\0');
    for (;;) {
        const std::size_t length = std::strxfrm(key.data(), terminated.c_str(), key.size());
        if (length < key.size()) {
            key.resize(length);
            return key;
        }
        key.resize(length + 1);
    }
}

} // namespace

std::vector<std::int64_t> TCollationRanks::Ranks(const std::vector<std::string_view>& texts) {
    // Texts of records renamed or deleted long ago would otherwise pile up.
    if (FKnown.size() > 2 * texts.size() + 4096) {
        FKnown.clear();
        FSorted.clear();
    }
    std::vector<const TKnown*> known;
    known.reserve(texts.size());
    std::vector<TKnown*> added;
    // The ranks as they stand; they hold unless texts were added.
    std::vector<std::int64_t> ranks;
    ranks.reserve(texts.size());
    for (std::string_view text : texts) {
        auto found = FKnown.find(text);
        if (found == FKnown.end()) {
            found = FKnown.emplace(std::string(text), TKnown{CollationKey(text), 0}).first;
            added.push_back(&found->second);
        }
        known.push_back(&found->second);
        ranks.push_back(found->second.Rank);
    }
    if (!added.empty()) {
        const auto byKey = [](const TKnown* a, const TKnown* b) { return a->Key < b->Key; };
        std::sort(added.begin(), added.end(), byKey);
        std::vector<TKnown*> sorted;
        sorted.reserve(FSorted.size() + added.size());
        std::merge(FSorted.begin(), FSorted.end(), added.begin(), added.end(), std::back_inserter(sorted),
                   byKey);
        FSorted = std::move(sorted);
        std::int64_t rank = 0;
        for (std::size_t i = 0; i < FSorted.size(); ++i) {
            if (i > 0 && FSorted[i - 1]->Key != FSorted[i]->Key)
                ++rank;
            FSorted[i]->Rank = rank;
        }
        for (std::size_t i = 0; i < known.size(); ++i)
            ranks[i] = known[i]->Rank;
    }
    return ranks;
}

} // namespace orvelle
