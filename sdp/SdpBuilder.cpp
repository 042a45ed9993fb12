// Encoding of SDP data elements and service records.
#include "sdp/SdpBuilder.h"

#include "sdp/SdpElement.h"

namespace orvelle {

namespace {

// Appends the COUNT low bytes of VALUE, most significant first: 0x1234 with COUNT 2 appends 0x12
// then 0x34, and COUNT 0 appends nothing.
void AppendBigEndian(std::string& bytes, std::uint64_t value, int count) {
    for (int shift = 8 * (count - 1); shift >= 0; shift -= 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
}

// The type goes above the three-bit size index, so type 1 with index 1 gives 0x09.
char Header(int type, int sizeIndex) {
    return static_cast<char>((type << 3) | sizeIndex);
}

} // namespace

// Size indexes 0 to 4 give 1, 2, 4, 8 or 16 content bytes; for 16, HIGH supplies the first eight
// bytes and LOW the last eight.
TSdpData TSdpData::Fixed(int type, int sizeIndex, std::uint64_t high, std::uint64_t low) {
    std::string bytes(1, Header(type, sizeIndex));
    const int length = 1 << sizeIndex;
    if (length > 8)
        AppendBigEndian(bytes, high, length - 8);
    AppendBigEndian(bytes, low, length > 8 ? 8 : length);
    return TSdpData(std::move(bytes));
}

// The length prefix grows with the contents: up to 255 bytes use index 5 and one length byte, up
// to 65535 use index 6 and two, and larger ones use index 7 and four. Contents of 300 bytes get
// index 6 and the length bytes 0x01 0x2C.
TSdpData TSdpData::Variable(int type, std::string_view contents) {
    std::string bytes;
    if (contents.size() <= 0xFF) {
        bytes += Header(type, 5);
        AppendBigEndian(bytes, contents.size(), 1);
    } else if (contents.size() <= 0xFFFF) {
        bytes += Header(type, 6);
        AppendBigEndian(bytes, contents.size(), 2);
    } else {
        bytes += Header(type, 7);
        AppendBigEndian(bytes, contents.size(), 4);
    }
    bytes += contents;
    return TSdpData(std::move(bytes));
}

// The elements' encodings are joined back to back, and Variable then puts the container's header
// and length in front of them.
TSdpData TSdpData::Container(int type, std::initializer_list<TSdpData> elements) {
    std::string contents;
    for (const TSdpData& element : elements)
        contents += element.FEncoding;
    return Variable(type, contents);
}

TSdpData TSdpData::Nil() {
    // The header byte alone, with size index 0 and no content bytes.
    return TSdpData(std::string(1, Header(sdpNil, 0)));
}

TSdpData TSdpData::UInt8(std::uint8_t value) {
    return Fixed(sdpUInt, 0, 0, value);
}

TSdpData TSdpData::UInt16(std::uint16_t value) {
    return Fixed(sdpUInt, 1, 0, value);
}

TSdpData TSdpData::UInt32(std::uint32_t value) {
    return Fixed(sdpUInt, 2, 0, value);
}

TSdpData TSdpData::UInt64(std::uint64_t value) {
    return Fixed(sdpUInt, 3, 0, value);
}

TSdpData TSdpData::UInt128(std::uint64_t high, std::uint64_t low) {
    return Fixed(sdpUInt, 4, high, low);
}

// Signed values are written as their two's complement bits; Fixed keeps the low bytes.
TSdpData TSdpData::Int8(std::int8_t value) {
    // -2 becomes 0xFFFFFFFFFFFFFFFE here and is written as the single byte 0xFE.
    return Fixed(sdpInt, 0, 0, static_cast<std::uint64_t>(value));
}

TSdpData TSdpData::Int16(std::int16_t value) {
    return Fixed(sdpInt, 1, 0, static_cast<std::uint64_t>(value));
}

TSdpData TSdpData::Int32(std::int32_t value) {
    return Fixed(sdpInt, 2, 0, static_cast<std::uint64_t>(value));
}

TSdpData TSdpData::Int64(std::int64_t value) {
    return Fixed(sdpInt, 3, 0, static_cast<std::uint64_t>(value));
}

TSdpData TSdpData::Int128(std::uint64_t high, std::uint64_t low) {
    return Fixed(sdpInt, 4, high, low);
}

TSdpData TSdpData::Uuid16(std::uint16_t value) {
    return Fixed(sdpUuid, 1, 0, value);
}

TSdpData TSdpData::Uuid32(std::uint32_t value) {
    return Fixed(sdpUuid, 2, 0, value);
}

// Data1, Data2 and Data3 are written big-endian, and Data4's eight bytes follow in stored order,
// giving 16 content bytes.
TSdpData TSdpData::Uuid128(const TGuid& value) {
    std::string bytes(1, Header(sdpUuid, 4));
    AppendBigEndian(bytes, value.Data1, 4);
    AppendBigEndian(bytes, value.Data2, 2);
    AppendBigEndian(bytes, value.Data3, 2);
    for (std::uint8_t byte : value.Data4)
        bytes += static_cast<char>(byte);
    return TSdpData(std::move(bytes));
}

TSdpData TSdpData::Text(std::string_view bytes) {
    return Variable(sdpString, bytes);
}

TSdpData TSdpData::Url(std::string_view bytes) {
    return Variable(sdpUrl, bytes);
}

TSdpData TSdpData::Bool(bool value) {
    // A single content byte, 1 or 0.
    return Fixed(sdpBoolean, 0, 0, value ? 1 : 0);
}

TSdpData TSdpData::Sequence(std::initializer_list<TSdpData> elements) {
    return Container(sdpSequence, elements);
}

TSdpData TSdpData::Alternative(std::initializer_list<TSdpData> elements) {
    return Container(sdpAlternative, elements);
}

// ENCODING is taken as finished element bytes without any check, so that Bytes can wrap the
// attribute list without encoding it again.
TSdpData TSdpData::Raw(std::string_view encoding) {
    return TSdpData(std::string(encoding));
}

TSdpRecord::TSdpRecord(std::initializer_list<std::pair<std::uint16_t, TSdpData>> attributes) {
    for (const auto& [attributeId, value] : attributes)
        Add(attributeId, value);
}

// Each attribute is its ID as a UInt16 element, followed by its value. Attributes appear in the
// order of the Add calls, and repeated IDs are not rejected.
TSdpRecord& TSdpRecord::Add(std::uint16_t attributeId, const TSdpData& value) {
    FAttributes += TSdpData::UInt16(attributeId).Encoding();
    FAttributes += value.Encoding();
    return *this;
}

std::string TSdpRecord::Bytes() const {
    // The whole attribute list becomes one sequence, whose length prefix is sized for all the
    // pairs together.
    return TSdpData::Sequence({TSdpData::Raw(FAttributes)}).Encoding();
}

} // namespace orvelle
