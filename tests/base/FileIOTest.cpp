// The replacing write from pieces: the file holds exactly the pieces' bytes in order, whatever mix of
// short pieces (gathered before they are written) and long ones (written as they are) it is given.
#include "base/FileIO.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace orvelle::test {
namespace {

// COUNT pieces, piece I of SIZE(I) bytes, each byte telling its piece and place apart from its
// neighbours', so that a piece written twice, dropped or out of order shows.
std::vector<std::string> Pieces(int count, const std::function<std::size_t(int)>& size) {
    std::vector<std::string> pieces;
    for (int i = 0; i < count; ++i) {
        std::string piece(size(i), '\0');
        for (std::size_t k = 0; k < piece.size(); ++k)
            piece[k] = static_cast<char>('a' + (static_cast<std::size_t>(i) * 7 + k) % 26);
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

TEST(ReplaceFileWithPieces, TheFileHoldsEveryPieceInOrder) {
    struct TCase {
        const char* Name;
        int Count;
        std::function<std::size_t(int)> Size;
    };
    const TCase cases[] = {
        {"short pieces filling the gathering buffer many times", 20'000, [](int i) { return 40 + i % 60; }},
        {"long and short pieces in turn, more than one call takes", 3'000,
         [](int i) { return i % 2 == 0 ? 2'000 : 30 + i % 5; }},
        {"pieces just below and at the length written as it is", 2'500,
         [](int i) { return i % 3 == 0 ? 511 : 512; }},
        {"empty pieces among short and long ones", 1'200, [](int i) { return i % 4 == 0 ? 0 : i % 4 * 300; }},
        {"runs of short pieces between pieces longer than the buffer", 40,
         [](int i) { return i % 10 == 0 ? 100'000 : 500; }},
        {"no piece at all", 0, [](int) { return 0; }},
    };
    TTempDir directory;
    const std::string path = directory.File("pieces.dat");
    for (const TCase& c : cases) {
        const std::vector<std::string> pieces = Pieces(c.Count, c.Size);
        const std::vector<std::string_view> views(pieces.begin(), pieces.end());
        ReplaceFileWithPieces(path, views);
        std::string expected;
        for (const std::string& piece : pieces)
            expected += piece;
        std::ifstream file(path, std::ios::binary);
        const std::string saved{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        EXPECT_EQ(saved.size(), expected.size()) << c.Name;
        EXPECT_TRUE(saved == expected) << c.Name;
    }
}

} // namespace
} // namespace orvelle::test
