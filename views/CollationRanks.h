// Ranks of texts in the order of the user's locale, kept between sorts (TCollationRanks): each
// distinct text is transformed for collation once, so that sorting texts met before costs a look-up
// each.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvelle {

class TCollationRanks {
public:
    // The rank of each of TEXTS (UTF-8) in the collation order of the C library's locale
    // (strxfrm; the program sets it from the environment at start), case sensitive: equal ranks for
    // texts that collate equal, a smaller rank for a text that sorts first. Ranks are comparable only
    // within one call.
    std::vector<std::int64_t> Ranks(const std::vector<std::string_view>& texts);

private:
    struct TTextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    struct TKnown {
        // The text's collation key (strxfrm of it).
        std::string Key;
        std::int64_t Rank = 0;
    };
    using TKnownTexts = std::unordered_map<std::string, TKnown, TTextHash, std::equal_to<>>;

    TKnownTexts FKnown;
    // Every known text in collation order.
    std::vector<TKnown*> FSorted;
};

} // namespace orvelle
