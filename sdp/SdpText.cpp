// Rendering of raw service records, attributes and elements as text.
#include "sdp/SdpText.h"

#include "base/CodePage.h"
#include "base/Errors.h"
#include "base/LastError.h"

#include <array>

namespace orvelle {

namespace {

// The universal attributes, by id.
constexpr std::array<const char*, 14> AttributeNames{
    "ServiceRecordHandle",
    "ServiceClassIDList",
    "ServiceRecordState",
    "ServiceID",
    "ProtocolDescriptorList",
    "BrowseGroupList",
    "LanguageBaseAttributeIDList",
    "ServiceInfoTimeToLive",
    "ServiceAvailability",
    "BluetoothProfileDescriptorList",
    "DocumentationURL",
    "ClientExecutableURL",
    "IconURL",
    "AdditionalProtocolDescriptorLists",
};

// Valid UTF-8 is appended unchanged. Any other bytes, such as a lone 0xE9, which is not valid
// UTF-8, go through CodePageToUtf8 and are converted rather than copied.
void AppendEightBitString(std::string& output, std::string_view bytes) {
    if (IsUtf8(bytes))
        output += bytes;
    else
        output += CodePageToUtf8(bytes);
}

// A text string whose second byte is zero is UTF-16, little-endian (an odd last byte is ignored);
// any other is 8-bit text: UTF-8 when it is valid UTF-8, as most devices send today, else taken byte
// for byte through Windows-1252, so that no byte is lost. NUL bytes are kept either way. URLs are
// 8-bit text as well.
void AppendString(std::string& output, std::string_view bytes) {
    // One byte or none is always 8-bit text. For example, the five bytes 'A',0,'B',0,'C' give two
    // units, "AB". The odd 'C' is dropped by the size / 2 below.
    if (bytes.size() > 1 && bytes[1] == '\0') {
        std::u16string units(bytes.size() / 2, u'\0');
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                             static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
        output += Utf16ToUtf8(units);
    } else {
        AppendEightBitString(output, bytes);
    }
}

// Integers of 8, 16 and 32 bits in decimal (the value cut to its width, signed or not as T8 to T32
// are); wider ones only by the name of their width. KIND is the low byte of the family's codes.
template<class T8, class T16, class T32, class Value>
void AppendInteger(std::string& output, std::uint32_t specificType, std::uint32_t kind, Value value,
                   const char* name64, const char* name128) {
    // A code from the other family appends nothing. For example, sstInt16 (0x0120) passed with
    // KIND 0x10 leaves OUTPUT unchanged.
    if ((specificType & 0xFF) != kind)
        return;
    // The high byte selects the width. Steps 0 to 2 print in decimal, so 0x0110 with value 300
    // prints "300". Steps 3 and 4 print only the given names, so 64- and 128-bit values never show
    // their digits.
    switch (specificType >> 8) {
    case 0:
        // std::to_string has no character overload, so an 8-bit type is promoted and printed as a
        // number. A signed element whose Int is -1 prints "-1", not a character.
        output += std::to_string(static_cast<T8>(value));
        break;
    case 1:
        output += std::to_string(static_cast<T16>(value));
        break;
    case 2:
        output += std::to_string(static_cast<T32>(value));
        break;
    case 3:
        output += name64;
        break;
    case 4:
        output += name128;
        break;
    default:
        break;
    }
}

// Short UUIDs are widened onto the base UUID before the lookup, so 16-bit 0x1105 and 32-bit
// 0x00001105 give the same name. An unmatched SpecificType appends nothing.
void AppendUuid(std::string& output, const TSdpElement& element) {
    switch (element.SpecificType) {
    case sstUuid16:
        output += UUIDToName(ShortUUIDToGUID(static_cast<std::uint16_t>(element.UInt)));
        break;
    case sstUuid32:
        output += UUIDToName(ShortUUIDToGUID(static_cast<std::uint32_t>(element.UInt)));
        break;
    case sstUuid128:
        output += UUIDToName(element.Uuid);
        break;
    default:
        break;
    }
}

} // namespace

std::string SDPRecordToText(std::string_view record) {
    // Lines build in this local string, which is returned only after the whole walk. Any exception
    // therefore leaves the caller with no text.
    std::string output;
    const auto appendAttribute = [&output](std::uint16_t attributeId, std::string_view value) {
        return SDPAttributeToText(attributeId, value, output);
    };
    if (!SdpEnumAttributes(record, appendAttribute))
        throw EOrvelleError("Unable to enumerate SDP attributes.\n\nError: " + GetLastErrorText());
    return output;
}

std::string SDPAttributeText(std::uint32_t attributeId, std::string_view record) {
    TSdpElement element;
    // The cast keeps the low 16 bits, so 0x10100 looks up 0x0100. Any non-zero result gives empty
    // text, as does a present attribute whose own text is empty.
    if (SdpGetAttributeValue(record, static_cast<std::uint16_t>(attributeId), element) != leSuccess)
        return {};
    std::string text;
    SDPElementToText(text, element);
    return text;
}

std::string SDPAttributeName(std::uint32_t attributeId) {
    // Ids index the table directly, so its entries must stay in id order. For example, 4 gives
    // "ProtocolDescriptorList" and 0x0100 gives "Unknown (256)".
    if (attributeId < AttributeNames.size())
        return AttributeNames[attributeId];
    return "Unknown (" + std::to_string(attributeId) + ")";
}

void SDPElementToText(std::string& output, const TSdpElement& element) {
    switch (element.Type) {
    case sdpNil:
        output += "nil";
        break;
    case sdpUInt:
        AppendInteger<std::uint8_t, std::uint16_t, std::uint32_t>(output, element.SpecificType, sstUInt8,
                                                                  element.UInt, "UINT64", "UINT128");
        break;
    case sdpInt:
        AppendInteger<std::int8_t, std::int16_t, std::int32_t>(output, element.SpecificType, sstInt8,
                                                               element.Int, "SDP_ST_INT64", "INT128");
        break;
    case sdpUuid:
        AppendUuid(output, element);
        break;
    case sdpString:
        AppendString(output, element.Bytes);
        break;
    case sdpBoolean:
        output += element.Boolean ? "true" : "false";
        break;
    // Containers recurse through SDPContainerToText back into this function, and the parser's
    // nesting limit bounds the depth. A sequence of UInt8 values 1 and 2 prints "[1, 2]".
    case sdpSequence:
        output += '[';
        SDPContainerToText(output, element.Bytes);
        output += ']';
        break;
    case sdpAlternative:
        output += "alternative[";
        SDPContainerToText(output, element.Bytes);
        output += ']';
        break;
    case sdpUrl:
        // URLs skip the UTF-16 test that strings get, so a zero second byte is still read as 8-bit
        // text.
        AppendEightBitString(output, element.Bytes);
        break;
    case sdpContainer:
        output += "container";
        break;
    default:
        // Both codes print as signed decimal, so Type 9 with SpecificType 0 gives "Unknown SDP
        // type (9, 0)".
        output += "Unknown SDP type (" + std::to_string(static_cast<std::int32_t>(element.Type)) + ", " +
                  std::to_string(static_cast<std::int32_t>(element.SpecificType)) + ")";
        break;
    }
}

void SDPContainerToText(std::string& output, std::string_view container) {
    TSdpIterator iterator;
    TSdpElement element;
    // A fresh iterator begins at the first element. FIRST only decides whether ", " goes before an
    // element, so an empty container appends nothing.
    for (bool first = true;; first = false) {
        const std::uint32_t result = SdpGetContainerElementData(container, iterator, element);
        if (result == leNoMoreItems)
            return;
        if (result != leSuccess)
            throw EOrvelleError("Error while processing SDP container: " +
                                std::to_string(static_cast<std::int32_t>(result)));
        if (!first)
            output += ", ";
        SDPElementToText(output, element);
    }
}

bool SDPAttributeToText(std::uint32_t attributeId, std::string_view value, std::string& output) {
    TSdpElement element;
    if (SdpGetElementData(value, element) != leSuccess)
        throw EOrvelleError("Error reading SDP element data.\n\nError: " + GetLastErrorText());
    output += SDPAttributeName(attributeId);
    output += " = ";
    SDPElementToText(output, element);
    output += '\n';
    // Always true, so the walk in SDPRecordToText never stops early. A value that fails to parse
    // raises an error instead.
    return true;
}

} // namespace orvelle
