// The vector decoder of byte-text tokens against a plain reading of the same tokens: the bytes it
// gives, where it ends the token, and the tokens it must leave to the general decoder.
#include "inventory/ByteTokens.h"
#include "base/CodePage.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace orvelle {
namespace {

struct TDecoded {
    std::string Bytes;
    std::size_t Length = 0;
};

// A token read a byte at a time: quoted parts ('' for a quote) and escapes of one to four digits,
// each code through the code-page table. None for anything else the token holds before its end.
std::optional<TDecoded> PlainReading(const std::string& text) {
    TDecoded decoded;
    std::size_t position = 0;
    for (;;) {
        if (position < text.size() && text[position] == '\'') {
            for (++position;; ++position) {
                if (position == text.size())
                    return std::nullopt;
                const auto byte = static_cast<unsigned char>(text[position]);
                if (byte == '\'') {
                    if (position + 1 < text.size() && text[position + 1] == '\'') {
                        decoded.Bytes += '\'';
                        ++position;
                        continue;
                    }
                    ++position;
                    break;
                }
                if (byte < 0x20 || byte > 0x7F)
                    return std::nullopt;
                decoded.Bytes += static_cast<char>(byte);
            }
        } else if (position < text.size() && text[position] == '#') {
            std::size_t digits = 0;
            unsigned code = 0;
            for (++position; position < text.size() && text[position] >= '0' && text[position] <= '9';
                 ++position) {
                code = code * 10 + static_cast<unsigned>(text[position] - '0');
                ++digits;
            }
            if (digits == 0 || digits > 4)
                return std::nullopt;
            decoded.Bytes += UnicodeToCodePageTable()[code];
        } else {
            decoded.Length = position;
            return decoded;
        }
    }
}

// DecodeByteToken on TEXT placed at OFFSET in a buffer, with the slack it may read after the text.
std::optional<TDecoded> VectorReading(const std::string& text, std::size_t offset) {
    std::string buffer = std::string(offset, '#') + text + std::string(128, '9');
    std::vector<char> out(text.size() + 64);
    const char* const in = buffer.data() + offset;
    const TByteToken token = DecodeByteToken(in, in + text.size(), out.data(), UnicodeToCodePageTable());
    if (token.End == nullptr)
        return std::nullopt;
    return TDecoded{std::string(out.data(), token.Length), static_cast<std::size_t>(token.End - in)};
}

class ByteTokens : public testing::Test {
protected:
    void SetUp() override {
        if (!ByteTokensSupported())
            GTEST_SKIP() << "this processor lacks the vector instructions";
    }
};

TEST_F(ByteTokens, DecodeTheCommonFormsAndLeaveTheOthers) {
    struct TCase {
        std::string Text;
        // The bytes, and the token's length; none when the token is left to the general decoder.
        std::optional<std::string> Bytes;
        std::size_t Length = 0;
    };
    const TCase cases[] = {
        {"'5Y'#9#0#0#10#0#1 +", std::string("5Y\x09\x00\x00\x0A\x00\x01", 8), 17},
        {"'it''s'", "it's", 7},
        {"''''", "'", 4},
        {"'''a'''", "'a'", 7},
        {"''#65''", "A", 7},
        // Codes that the table maps elsewhere, and leading zeros.
        {"#8225#339#128#129#0065#255",
         "\x87\x9C?\x81"
         "A\xFF",
         26},
        // The token ends at the first byte that cannot go on it: a digit after a quoted part too.
        {"'a'5", "a", 3},
        {"#12)", "\x0C", 3},
        {"#1'x'\r\n", "\x01x", 5},
        {"#1", "\x01", 2},
        {"#12345", std::nullopt},
        {"#'a'", std::nullopt},
        {"'tab\t'", std::nullopt},
        {"'\xA9'", std::nullopt},
        {"'open\r\n", std::nullopt},
        {"'open", std::nullopt},
    };
    for (const TCase& c : cases) {
        const auto decoded = VectorReading(c.Text, 0);
        ASSERT_EQ(decoded.has_value(), c.Bytes.has_value()) << c.Text;
        if (!decoded)
            continue;
        EXPECT_EQ(decoded->Bytes, *c.Bytes) << c.Text;
        EXPECT_EQ(decoded->Length, c.Length) << c.Text;
    }
}

// Tokens of many blocks, whose quoted parts, doubled quotes and escapes of every length fall at every
// place of a block and across blocks, read the same as byte by byte, wherever the token starts.
TEST_F(ByteTokens, ReadLikeThePlainReadingAcrossBlocks) {
    std::mt19937 random(20051207);
    const auto below = [&random](unsigned count) { return static_cast<unsigned>(random() % count); };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const unsigned parts = 1 + below(60);
        for (unsigned part = 0; part < parts; ++part) {
            if (below(2) == 0) {
                text += '\'';
                for (unsigned count = below(6); count > 0; --count)
                    text += below(8) == 0 ? std::string("''")
                                          : std::string(1, static_cast<char>(0x20 + below(0x60)));
                text += '\'';
            } else {
                const unsigned digits = 1 + below(4);
                const unsigned code = below(digits == 4   ? 10000
                                            : digits == 3 ? 1000
                                            : digits == 2 ? 100
                                                          : 10);
                const std::string written = std::to_string(code);
                text += '#' + std::string(digits - written.size(), '0') + written;
            }
        }
        // Now and then something the vector decoder leaves, or an early end.
        if (below(10) == 0)
            text.insert(below(static_cast<unsigned>(text.size())), below(2) == 0 ? "\t" : " ");
        text += std::string(below(3), '+');
        const auto plain = PlainReading(text);
        const std::size_t offset = below(64);
        const auto vector = VectorReading(text, offset);
        if (!plain) {
            EXPECT_FALSE(vector.has_value()) << text;
            continue;
        }
        ASSERT_TRUE(vector.has_value()) << text;
        EXPECT_EQ(vector->Length, plain->Length) << text;
        EXPECT_EQ(vector->Bytes, plain->Bytes) << text;
    }
}

} // namespace
} // namespace orvelle
