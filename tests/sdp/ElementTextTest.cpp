// The text of single attribute values: every element type and width, UUID naming inside values,
// text strings in both encodings, and the elements the parser never delivers.
#include "tests/support/HexBytes.h"

#include "base/Errors.h"
#include "base/LastError.h"
#include "sdp/SdpBuilder.h"
#include "sdp/SdpText.h"

#include <gtest/gtest.h>

namespace orvelle {
namespace {

using D = TSdpData;
using namespace std::string_literals;

// The line that the per-attribute step writes for VALUE under attribute 0x0300.
std::string ValueText(const D& value) {
    // Attribute 0x0300 is 768, which is not a universal attribute, so the name part is always the
    // fixed "Unknown (768) = " prefix and only the value text differs between cases.
    std::string output;
    EXPECT_TRUE(SDPAttributeToText(0x0300, value.Encoding(), output));
    const std::string prefix = "Unknown (768) = ";
    EXPECT_EQ(output.substr(0, prefix.size()), prefix);
    EXPECT_EQ(output.back(), '\n');
    // Drops the prefix and the single trailing newline; a value whose text is empty therefore
    // gives an empty string.
    return output.substr(prefix.size(), output.size() - prefix.size() - 1);
}

// Title names each generated test through CaseName, and Text is the exact expected rendering. Text
// is a std::string because several renderings hold NUL bytes.
struct TValueCase {
    const char* Title;
    D Value;
    std::string Text;
};

class ValueTextTest : public testing::TestWithParam<TValueCase> {};

TEST_P(ValueTextTest, RendersExactly) {
    EXPECT_EQ(ValueText(GetParam().Value), GetParam().Text);
}

// The first field is 3, but the later fields differ from the base UUID; the case below still
// expects RFCOMM, so naming looks at the first field alone.
const TGuid RfcommElsewhere{3, 0xABCD, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
// The first field is not in the name table, so the value prints in braced registry form: Data1,
// Data2, Data3, then Data4 split as 2 and 6 bytes.
const TGuid Unnamed128{0xDEADBEEF, 0x0001, 0x0A0B, {0xC0, 0xFF, 0xEE, 0, 0x10, 0x20, 0x30, 0x40}};

// 64- and 128-bit integers print fixed type words, not numbers. The Raw cases carry bytes the
// builder would not write: boolean 02 prints true, like any nonzero byte. "H\0i\0!" comes out "Hi"
// with its odd last byte dropped, yet "OBEX\0" keeps its NUL. Non-UTF-8 8-bit text is read as
// Windows-1252, so UTF-8 cut at its last byte is converted byte by byte. Headers 36 and 27 show
// that 16-bit and 32-bit lengths are read like 8-bit ones.
INSTANTIATE_TEST_SUITE_P(
    Elements, ValueTextTest,
    testing::Values(
        TValueCase{"nil", D::Nil(), "nil"}, TValueCase{"unsigned 8", D::UInt8(200), "200"},
        TValueCase{"unsigned 8 max", D::UInt8(255), "255"},
        TValueCase{"unsigned 16", D::UInt16(40000), "40000"},
        TValueCase{"unsigned 32 max", D::UInt32(4294967295u), "4294967295"},
        TValueCase{"unsigned 64", D::UInt64(5), "UINT64"},
        TValueCase{"unsigned 128", D::UInt128(1, 2), "UINT128"},
        TValueCase{"signed 8 -1", D::Raw(Bytes("10 FF")), "-1"},
        TValueCase{"signed 8 min", D::Int8(-128), "-128"}, TValueCase{"signed 16", D::Int16(-300), "-300"},
        TValueCase{"signed 16 positive", D::Int16(32767), "32767"},
        TValueCase{"signed 32 min", D::Int32(-2147483647 - 1), "-2147483648"},
        TValueCase{"signed 64", D::Int64(-1), "SDP_ST_INT64"},
        TValueCase{"signed 128", D::Int128(0, 1), "INT128"},
        TValueCase{"boolean 0", D::Raw(Bytes("28 00")), "false"},
        TValueCase{"boolean 1", D::Bool(true), "true"},
        TValueCase{"boolean 2", D::Raw(Bytes("28 02")), "true"},
        TValueCase{"UUID 16 named", D::Uuid16(0x1101), "SerialPort"},
        TValueCase{"UUID 16 L2CAP", D::Uuid16(0x0100), "L2CAP"},
        TValueCase{"UUID 16 unnamed", D::Uuid16(0x1234), "{00001234-0000-1000-8000-00805F9B34FB}"},
        TValueCase{"UUID 16 zero", D::Uuid16(0), "{00000000-0000-1000-8000-00805F9B34FB}"},
        TValueCase{"UUID 16 high bit", D::Uuid16(0xFFFF), "{0000FFFF-0000-1000-8000-00805F9B34FB}"},
        TValueCase{"UUID 32 named", D::Uuid32(0x1105), "OBEXObjectPush"},
        TValueCase{"UUID 32 unnamed", D::Uuid32(0x11101), "{00011101-0000-1000-8000-00805F9B34FB}"},
        TValueCase{"UUID 32 full", D::Uuid32(0xFEDCBA98), "{FEDCBA98-0000-1000-8000-00805F9B34FB}"},
        TValueCase{"UUID 128 named by first field", D::Uuid128(RfcommElsewhere), "RFCOMM"},
        TValueCase{"UUID 128 unnamed", D::Uuid128(Unnamed128), "{DEADBEEF-0001-0A0B-C0FF-EE0010203040}"},
        TValueCase{"text 8-bit", D::Text("OBEX Object Push"), "OBEX Object Push"},
        TValueCase{"text one byte", D::Text("A"), "A"},
        TValueCase{"text UTF-16 of two bytes", D::Text("A\0"s), "A"},
        TValueCase{"text with a NUL", D::Text("OBEX\0"s), "OBEX\0"s},
        TValueCase{"text UTF-16 odd length", D::Text("H\0i\0!"s), "Hi"},
        TValueCase{"text UTF-16 beyond Latin", D::Text(Bytes("E9 00 AC 20 00 01 3D D8 00 DE")),
                   "\xC3\xA9\xE2\x82\xAC\xC4\x80\xF0\x9F\x98\x80"},
        TValueCase{"text UTF-16 lone surrogates", D::Text(Bytes("41 00 00 DE 3D D8")), "A??"},
        TValueCase{"text UTF-16 with a NUL", D::Text(Bytes("4F 00 00 00 4B 00")), "O\0K"s},
        TValueCase{"text empty", D::Text(""), ""},
        TValueCase{"text UTF-8", D::Text("T\xC3\xA9l\xC3\xA9phone \xE5\xB0\x8F\xF0\x9F\x8E\xA7"),
                   "T\xC3\xA9l\xC3\xA9phone \xE5\xB0\x8F\xF0\x9F\x8E\xA7"},
        TValueCase{"text UTF-8 with a NUL", D::Text("\xC3\xA9\0"s), "\xC3\xA9\0"s},
        TValueCase{"text 8-bit Windows-1252", D::Text("caf\xE9 \x80\x81"),
                   "caf\xC3\xA9 \xE2\x82\xAC\xC2\x81"},
        TValueCase{"text cut UTF-8 is Windows-1252", D::Text("\xC3\xA9\xC3"), "\xC3\x83\xC2\xA9\xC3\x83"},
        TValueCase{"URL", D::Url("http://example.com/a b"), "http://example.com/a b"},
        TValueCase{"URL with a NUL", D::Url("ab\0c"s), "ab\0c"s},
        TValueCase{"URL in UTF-8", D::Url("http://b\xC3\xBCro/"), "http://b\xC3\xBCro/"},
        TValueCase{"URL in Windows-1252", D::Url("http://b\xFCro/"), "http://b\xC3\xBCro/"},
        TValueCase{"empty sequence", D::Sequence({}), "[]"},
        TValueCase{"empty alternative", D::Alternative({}), "alternative[]"},
        TValueCase{"sequence of one", D::Sequence({D::Uuid16(0x1105)}), "[OBEXObjectPush]"},
        TValueCase{"sequence of mixed", D::Sequence({D::Nil(), D::Bool(false), D::Text("x"), D::Int8(-2)}),
                   "[nil, false, x, -2]"},
        TValueCase{"nested alternative", D::Sequence({D::Alternative({D::UInt8(1), D::UInt8(2)})}),
                   "[alternative[1, 2]]"},
        TValueCase{"nested empties", D::Sequence({D::Sequence({}), D::Alternative({})}),
                   "[[], alternative[]]"},
        TValueCase{"16-bit length sequence", D::Raw(Bytes("36 00 04 08 07 08 09")), "[7, 9]"},
        TValueCase{"32-bit length text", D::Raw(Bytes("27 00 00 00 02 4F 4B")), "OK"}),
    CaseName<TValueCase>);

// Elements built by hand, as the parser never delivers them: codes outside the known ones.
struct THandCase {
    // Type and SpecificType are raw codes written straight into the element, so codes the parser
    // never yields can be tried.
    std::uint32_t Type;
    std::uint32_t SpecificType;
    std::string Text;
};

class HandElementTest : public testing::TestWithParam<THandCase> {};

TEST_P(HandElementTest, RendersExactly) {
    TSdpElement element;
    element.Type = GetParam().Type;
    element.SpecificType = GetParam().SpecificType;
    // Fixed UInt and Int values show which field a known code reads. As 8-bit unsigned, 0x1234
    // gives its low byte 0x34, which is 52; as 32-bit signed, Int gives -5.
    element.UInt = 0x1234;
    element.Int = -5;
    // The output starts non-empty, which proves that SDPElementToText appends to it rather than
    // replacing it.
    std::string output = "before:";
    SDPElementToText(output, element);
    EXPECT_EQ(output, "before:" + GetParam().Text);
}

// Unknown codes print both numbers as signed 32-bit values, so 0xFFFFFFFF shows as -1. A known
// type paired with a specific type that is not its own, or an unknown one, writes nothing.
// sdpContainer alone writes the word container.
INSTANTIATE_TEST_SUITE_P(Codes, HandElementTest,
                         testing::Values(THandCase{9, 0, "Unknown SDP type (9, 0)"},
                                         THandCase{0x1F, 0x0310, "Unknown SDP type (31, 784)"},
                                         THandCase{0xFFFFFFFF, 0xFFFFFFFE, "Unknown SDP type (-1, -2)"},
                                         THandCase{sdpContainer, 0, "container"},
                                         THandCase{sdpUInt, 0x0510, ""}, THandCase{sdpUInt, sstInt8, ""},
                                         THandCase{sdpInt, sstUInt16, ""}, THandCase{sdpUuid, sstUInt16, ""},
                                         THandCase{sdpUInt, sstUInt8, "52"},
                                         THandCase{sdpInt, sstInt32, "-5"}));

TEST(AttributeStep, UnreadableValueRaisesWithTheLastErrorText) {
    // Each value is unreadable in a different way: empty, a 16-bit integer cut short, a sequence
    // claiming 5 bytes with 2 present, a reserved type, and a second element after a complete one.
    const std::string values[] = {"", Bytes("09 01"), Bytes("35 05 08 01"), Bytes("4F"),
                                  Bytes("08 01 08 02")};
    for (const std::string& value : values) {
        std::string output = "kept";
        // The last error is reset first, so the check after the call proves that the failure
        // itself set it to invalid data.
        SetLastError(leSuccess);
        try {
            SDPAttributeToText(0, value, output);
            ADD_FAILURE() << "no error for " << testing::PrintToString(value);
        } catch (const EOrvelleError& error) {
            // The message joins a fixed text with the text of the last error, which is why the
            // last error must be invalid data here.
            EXPECT_STREQ(error.what(), "Error reading SDP element data.\n\nError: The data is invalid.\r\n");
        }
        EXPECT_EQ(GetLastError(), leInvalidData);
        // On failure the output keeps its old content; nothing of a partly read value is appended.
        EXPECT_EQ(output, "kept");
    }
}

TEST(ContainerText, UnreadableElementRaisesTheResultCode) {
    std::string output;
    // The inner handler checks the message and rethrows, so EXPECT_THROW still sees the exception.
    // The message carries the element read's result code in decimal, not as text.
    EXPECT_THROW(
        try { SDPContainerToText(output, Bytes("35 03 08 01 4F")); } catch (const EOrvelleError& error) {
            EXPECT_STREQ(error.what(), "Error while processing SDP container: 13");
            throw;
        },
        EOrvelleError);
    // The readable elements before the bad one were written: only the record as a whole is atomic.
    EXPECT_EQ(output, "1");
}

TEST(ContainerText, NotAContainerRaises) {
    std::string output;
    // A lone unsigned 8-bit element is not a container, so it is refused with an exception.
    EXPECT_THROW(SDPContainerToText(output, Bytes("08 01")), EOrvelleError);
}

} // namespace
} // namespace orvelle
