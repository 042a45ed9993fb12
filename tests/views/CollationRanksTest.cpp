// Collation ranks kept between sorts: whatever texts came before, the ranks of one call order the
// texts as the locale's collation does, with equal ranks for equal texts.
#include "views/CollationRanks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

namespace orvelle::test {
namespace {

// Whether RANKS order TEXTS as strcoll does.
void ExpectCollationOrder(const std::vector<std::string_view>& texts,
                          const std::vector<std::int64_t>& ranks) {
    ASSERT_EQ(ranks.size(), texts.size());
    for (std::size_t a = 0; a < texts.size(); ++a)
        for (std::size_t b = 0; b < texts.size(); ++b) {
            const int order = std::strcoll(std::string(texts[a]).c_str(), std::string(texts[b]).c_str());
            EXPECT_EQ(order < 0, ranks[a] < ranks[b]) << texts[a] << " / " << texts[b];
            EXPECT_EQ(order == 0, ranks[a] == ranks[b]) << texts[a] << " / " << texts[b];
        }
}

TEST(CollationRanks, EachCallOrdersItsTextsWhateverCameBefore) {
    std::setlocale(LC_COLLATE, "C");
    TCollationRanks ranks;
    const std::vector<std::vector<std::string_view>> calls{
        {"Phone", "Headset", "Phone", "", "phone"},
        {"Keyboard", "Headset", "Zebra", "Abc"},
        {"Phone", "Printer", "Laptop", "A", "Zebra", "\xC3\xA9t\xC3\xA9"},
        {"Headset"},
        {},
    };
    for (const auto& texts : calls)
        ExpectCollationOrder(texts, ranks.Ranks(texts));
}

// Texts are UTF-8 and collate as such: a letter with an accent sorts beside its base letter, in any
// script, not where its bytes would put it.
TEST(CollationRanks, TextsCollateAsUtf8InTheUsersLocale) {
    if (std::setlocale(LC_COLLATE, "en_US.UTF-8") == nullptr)
        GTEST_SKIP() << "no en_US.UTF-8 locale";
    TCollationRanks ranks;
    const std::vector<std::vector<std::string_view>> calls{
        {"f", "\xC3\xA9t\xC3\xA9", "e", "b", "Zebra"},
        {"\xD0\x9A\xD1\x83\xD1\x85\xD0\xBD\xD1\x8F", "\xD0\xB0", "\xD1\x8F", "\xC3\xA9t\xC3\xA9", "ez"},
    };
    for (const auto& texts : calls)
        ExpectCollationOrder(texts, ranks.Ranks(texts));
    std::setlocale(LC_COLLATE, "C");
}

} // namespace
} // namespace orvelle::test
