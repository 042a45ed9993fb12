// Service records as common devices advertise them.
#include "tests/support/SampleRecords.h"

#include "sdp/SdpBuilder.h"

namespace orvelle {

namespace {

using D = TSdpData;

// Parts that most records share: L2CAP alone or with a PSM, RFCOMM on a channel, the public browse
// group, and English in UTF-8 at the primary language base 0x0100.
D L2cap() {
    // The L2CAP element with no PSM, used where an RFCOMM element follows and carries the channel.
    return D::Sequence({D::Uuid16(0x0100)});
}

// L2capPsm(0x0011) gives the two-element sequence {UUID 0x0100, UInt16 0x0011}; the keyboard and
// the network access point use it in place of RFCOMM.
D L2capPsm(std::uint16_t psm) {
    return D::Sequence({D::Uuid16(0x0100), D::UInt16(psm)});
}

// The channel is an 8-bit value, so Rfcomm(2) gives {UUID 0x0003, UInt8 2}; the records below each
// use their own channel: 2, 1, 3 and 4.
D Rfcomm(std::uint8_t channel) {
    return D::Sequence({D::Uuid16(0x0003), D::UInt8(channel)});
}

D PublicBrowseGroup() {
    return D::Sequence({D::Uuid16(0x1002)});
}

// Three 16-bit values in the order language, encoding, base; the texts of these records sit at
// 0x0100 and the ids just after it, matching that base.
D EnglishUtf8() {
    return D::Sequence({D::UInt16(0x656E), D::UInt16(106), D::UInt16(0x0100)});
}

// Two levels of nesting: an outer list holding one entry, and each entry a UUID with a 16-bit
// version, so Profile(0x1105, 0x0100) gives {{0x1105, 0x0100}}.
D Profile(std::uint16_t uuid, std::uint16_t version) {
    return D::Sequence({D::Sequence({D::Uuid16(uuid), D::UInt16(version)})});
}

// Each record pairs attribute ids with values, and Bytes() encodes the whole record; the 32-bit
// value at 0x0000 differs in its last digit from record to record.
std::string ObjectPush() {
    return TSdpRecord{
        {0x0000, D::UInt32(0x00010000)},
        {0x0001, D::Sequence({D::Uuid16(0x1105)})},
        {0x0004, D::Sequence({L2cap(), Rfcomm(2), D::Sequence({D::Uuid16(0x0008)})})},
        {0x0005, PublicBrowseGroup()},
        {0x0009, Profile(0x1105, 0x0100)},
        {0x0100, D::Text("OBEX Object Push")},
        {0x0303, D::Sequence({D::UInt8(1), D::UInt8(255)})},
    }
        .Bytes();
}

// Two UUIDs at 0x0001, three texts at 0x0100 to 0x0102 under the English base, and a boolean, so a
// reader meets several value kinds in one record.
std::string Headset() {
    return TSdpRecord{
        {0x0000, D::UInt32(0x00010001)},
        {0x0001, D::Sequence({D::Uuid16(0x1108), D::Uuid16(0x1203)})},
        {0x0004, D::Sequence({L2cap(), Rfcomm(1)})},
        {0x0005, PublicBrowseGroup()},
        {0x0006, EnglishUtf8()},
        {0x0009, Profile(0x1108, 0x0100)},
        {0x0100, D::Text("Headset")},
        {0x0101, D::Text("Wireless stereo headset")},
        {0x0102, D::Text("Acoustic Works")},
        {0x0302, D::Bool(true)},
    }
        .Bytes();
}

// The service name comes as UTF-16, as some phones send their texts.
std::string PhoneGateway() {
    using namespace std::string_view_literals;
    // The sv literal keeps the embedded zero bytes; a plain character literal would end at the
    // first zero and leave only "V".
    return TSdpRecord{
        {0x0000, D::UInt32(0x00010003)},
        {0x0001, D::Sequence({D::Uuid16(0x111F), D::Uuid16(0x1203)})},
        {0x0004, D::Sequence({L2cap(), Rfcomm(3)})},
        {0x0005, PublicBrowseGroup()},
        {0x0006, EnglishUtf8()},
        {0x0009, Profile(0x111E, 0x0105)},
        {0x0100, D::Text("V\0o\0i\0c\0e\0 \0G\0a\0t\0e\0w\0a\0y\0"sv)},
        {0x0301, D::UInt8(1)},
        {0x0311, D::UInt16(0x0009)},
    }
        .Bytes();
}

// Covers value kinds the other records lack: a URL, a 128-bit integer given as two 64-bit halves,
// and both true and false booleans.
std::string Printer() {
    return TSdpRecord{
        {0x0000, D::UInt32(0x00010004)},
        {0x0001, D::Sequence({D::Uuid16(0x1122)})},
        {0x0004, D::Sequence({L2cap(), Rfcomm(4), D::Sequence({D::Uuid16(0x0008)})})},
        {0x0005, PublicBrowseGroup()},
        {0x0009, Profile(0x1122, 0x0100)},
        {0x000A, D::Url("http://printer.example/manual.html")},
        {0x0100, D::Text("Basic Printing")},
        {0x0350, D::Text("application/vnd.pwg-xhtml-print+xml:1.0,text/plain")},
        {0x0352, D::UInt128(0, 0x6000000000000000)},
        {0x0356, D::Bool(true)},
        {0x0358, D::Bool(false)},
        {0x035A, D::UInt16(210)},
    }
        .Bytes();
}

// A boot keyboard's report descriptor, cut to its first items: binary bytes, NUL bytes included.
constexpr char KeyboardReport[] = "\x05\x01\x09\x06\xa1\x01\x85\x01\x05\x07\x19\xe0\x29\xe7\x15\x00\x25\x01"
                                  "\x75\x01\x95\x08\x81\x02\x95\x01\x75\x08\x81\x01\xc0";

// The 0x000D value wraps a protocol list like the one at 0x0004 in one more sequence; the
// descriptor is passed with sizeof minus one, so the array's closing zero is left out while its
// inner zero byte stays.
std::string Keyboard() {
    return TSdpRecord{
        {0x0000, D::UInt32(0x00010005)},
        {0x0001, D::Sequence({D::Uuid16(0x1124)})},
        {0x0004, D::Sequence({L2capPsm(0x0011), D::Sequence({D::Uuid16(0x0011)})})},
        {0x0005, PublicBrowseGroup()},
        {0x0006, EnglishUtf8()},
        {0x0009, Profile(0x1124, 0x0100)},
        {0x000D, D::Sequence({D::Sequence({L2capPsm(0x0013), D::Sequence({D::Uuid16(0x0011)})})})},
        {0x0100, D::Text("Bluetooth Keyboard")},
        {0x0201, D::UInt16(0x0111)},
        {0x0202, D::UInt8(0x40)},
        {0x0203, D::UInt8(0x21)},
        {0x0204, D::Bool(true)},
        {0x0205, D::Bool(true)},
        {0x0206,
         D::Sequence({D::Sequence(
             {D::UInt8(0x22), D::Text(std::string_view(KeyboardReport, sizeof KeyboardReport - 1))})})},
        {0x0207, D::Sequence({D::Sequence({D::UInt16(0x0409), D::UInt16(0x0100)})})},
        {0x020E, D::Bool(true)},
    }
        .Bytes();
}

std::string NetworkAccessPoint() {
    // A fixed 128-bit id, so every run builds the same bytes and the seed files stay the same from
    // build to build.
    const TGuid serviceId{0x6A1C34F2, 0x0B4D, 0x4E0F, {0x9C, 0x2E, 0x51, 0x7A, 0x00, 0x3D, 0x88, 0x10}};
    // The protocol list's second element carries a 16-bit value and a nested list of two 16-bit
    // values after its UUID.
    return TSdpRecord{
        {0x0000, D::UInt32(0x00010006)},
        {0x0001, D::Sequence({D::Uuid16(0x1116)})},
        {0x0003, D::Uuid128(serviceId)},
        {0x0004,
         D::Sequence({L2capPsm(0x000F), D::Sequence({D::Uuid16(0x000F), D::UInt16(0x0100),
                                                     D::Sequence({D::UInt16(0x0800), D::UInt16(0x0806)})})})},
        {0x0005, PublicBrowseGroup()},
        {0x0006, EnglishUtf8()},
        {0x0009, Profile(0x1116, 0x0100)},
        {0x0100, D::Text("Network Access Point")},
        {0x0101, D::Text("Network access point service")},
        {0x030A, D::UInt16(0x0001)},
        {0x030B, D::UInt16(0x0005)},
        {0x030C, D::UInt32(10000000)},
    }
        .Bytes();
}

} // namespace

// Each name becomes a file name in the samples tool, so the names must stay distinct; the records
// are built anew on each call.
std::vector<TSampleRecord> SampleRecords() {
    return {
        {"object-push", ObjectPush()}, {"headset", Headset()},   {"phone", PhoneGateway()},
        {"printer", Printer()},        {"keyboard", Keyboard()}, {"pan", NetworkAccessPoint()},
    };
}

} // namespace orvelle
