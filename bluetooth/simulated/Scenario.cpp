// Reading and writing the simulated radio's scenario in its JSON form.
#include "bluetooth/simulated/Scenario.h"

#include "base/HexText.h"
#include "bluetooth/Platform.h"
#include "sdp/Uuid.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace orvelle {

namespace {

using nlohmann::json;
// Written with the keys in the order a person reads them.
using ojson = nlohmann::ordered_json;

// Indexed by TFaultOperation: ParseFault casts a name's index to the enum and ScenarioToJson
// indexes back by the enum, so the order must stay foInquiryBegin to foRadioInfo. The error
// message in ParseFault spells the same names out by hand.
constexpr std::array<std::string_view, 5> FaultOperationNames{"inquiryBegin", "inquiryNext", "sdpBegin",
                                                              "sdpNext", "radioInfo"};
// By TTransport and by TAddressType.
constexpr std::array<std::string_view, 2> TransportNames{"bredr", "le"};
// Choice returns a name's index and ParseLowEnergy casts it to TAddressType; TopBits and the
// writer index by the same enum, so all three must follow its order.
constexpr std::array<std::string_view, 4> AddressTypeNames{"public", "staticRandom", "resolvablePrivate",
                                                           "nonResolvablePrivate"};
// The top two bits of an address of each type, by TAddressType; a public address may have any.
constexpr std::array<const char*, 4> TopBits{nullptr, "11", "01", "00"};
// The keys of a device that belong to one transport.
constexpr std::array<const char*, 2> ClassicKeys{"classOfDevice", "sdp"};
// Neither "transports" nor "rssi" is listed for either transport, so any device may carry them.
constexpr std::array<const char*, 6> LowEnergyKeys{"addressType", "rotationSeconds",  "txPower",
                                                   "appearance",  "manufacturerData", "serviceUUIDs"};

// Every parse error goes through here, giving a message such as "Scenario error at
// devices[2].name: missing"; being noreturn lets callers go on as if the check passed.
[[noreturn]] void Fail(const std::string& path, const std::string& problem) {
    throw EScenarioError("Scenario error at " + path + ": " + problem);
}

// Builds key paths: an empty PATH gives the bare key, so top-level keys read "faults" and not
// ".faults"; Member("devices[2]", "name") gives "devices[2].name".
std::string Member(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// Item("devices", 2) gives "devices[2]"; an empty PATH gives "[2]", as for a top-level array in
// TKeyTracker.
std::string Item(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

// VALUE must be an object whose keys are all among ALLOWED.
void CheckObject(const json& value, const std::string& path,
                 std::initializer_list<std::string_view> allowed) {
    // An empty path is the root, named "the top level" in the message. Only unknown keys fail
    // here; missing keys are left to Required.
    if (!value.is_object())
        Fail(path.empty() ? "the top level" : path, "expected an object");
    for (const auto& [key, member] : value.items())
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
            Fail(Member(path, key), "unknown key");
}

// Checks only that KEY is present, not its type; the returned reference points into OBJECT.
const json& Required(const json& object, const std::string& path, const char* key) {
    const auto found = object.find(key);
    if (found == object.end())
        Fail(Member(path, key), "missing");
    return *found;
}

std::int64_t Integer(const json& value, const std::string& path, std::int64_t minimum, std::int64_t maximum) {
    const bool tooLarge =
        value.is_number_unsigned() &&
        value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (!value.is_number_integer() || tooLarge || value.get<std::int64_t>() < minimum ||
        value.get<std::int64_t>() > maximum)
        Fail(path, "expected an integer from " + std::to_string(minimum) + " to " + std::to_string(maximum));
    return value.get<std::int64_t>();
}

// An absent key reads as 0, so 0 is the default of every optional integer; a present value must
// still lie in range.
std::int64_t OptionalInteger(const json& object, const std::string& path, const char* key,
                             std::int64_t minimum, std::int64_t maximum) {
    const auto found = object.find(key);
    return found == object.end() ? 0 : Integer(*found, Member(path, key), minimum, maximum);
}

// An absent key reads as false.
bool OptionalBoolean(const json& object, const std::string& path, const char* key) {
    const auto found = object.find(key);
    if (found == object.end())
        return false;
    if (!found->is_boolean())
        Fail(Member(path, key), "expected true or false");
    return found->get<bool>();
}

std::string Text(const json& value, const std::string& path) {
    if (!value.is_string())
        Fail(path, "expected a string");
    return value.get<std::string>();
}

// An absent key reads as an empty string, which for a device name means no name.
std::string OptionalText(const json& object, const std::string& path, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? std::string() : Text(*found, Member(path, key));
}

// Returns VALUE itself, so callers can write Array(...).size() in a loop condition and fail on a
// non-array before reading any element.
const json& Array(const json& value, const std::string& path) {
    if (!value.is_array())
        Fail(path, "expected an array");
    return value;
}

// The address text must parse with ParseBluetoothAddress; any failure reports the expected form.
std::uint64_t Address(const json& value, const std::string& path) {
    const auto address = ParseBluetoothAddress(Text(value, path));
    if (!address)
        Fail(path, "expected an address such as \"00:0A:3A:54:12:34\"");
    return *address;
}

// Spans and fault times may use the whole non-negative int64 range; since Holds needs t < To, a
// span ending here holds every later time except the maximum itself.
constexpr std::int64_t MaximumTime = std::numeric_limits<std::int64_t>::max();
// A class of device has 24 bits.
constexpr std::int64_t MaximumClass = 0xFFFFFF;

// From equal to To is allowed and gives a span that holds no time: [5, 5] never holds 5, because
// Holds needs t < To.
TTimeSpan Span(const json& value, const std::string& path) {
    if (!value.is_array() || value.size() != 2)
        Fail(path, "expected a pair [from, to]");
    TTimeSpan span{Integer(value[0], Item(path, 0), 0, MaximumTime),
                   Integer(value[1], Item(path, 1), 0, MaximumTime)};
    if (span.To < span.From)
        Fail(path, "expected from <= to");
    return span;
}

// Hexadecimal digits in pairs, blanks allowed between them.
std::string HexBytes(const json& value, const std::string& path) {
    // Blanks are dropped wherever they stand, even inside a pair, so "0A 1b" and "0 A1b" both give
    // the bytes 0x0A 0x1B. An empty text gives no bytes.
    std::string digits;
    for (const char c : Text(value, path)) {
        if (c == ' ' || c == '\t')
            continue;
        // HexDigitValue is negative for any character that is not a hexadecimal digit.
        if (HexDigitValue(c) < 0)
            Fail(path, "expected hexadecimal digits");
        digits += c;
    }
    if (digits.size() % 2 != 0)
        Fail(path, "expected an even number of hexadecimal digits");
    std::string bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes += char(HexDigitValue(digits[i]) << 4 | HexDigitValue(digits[i + 1]));
    return bytes;
}

// The index of VALUE's text among NAMES.
template<std::size_t Count>
std::size_t Choice(const json& value, const std::string& path,
                   const std::array<std::string_view, Count>& names) {
    // Matching is exact and case-sensitive; on failure the message lists every name in order.
    const std::string text = Text(value, path);
    const auto name = std::find(names.begin(), names.end(), text);
    if (name == names.end()) {
        std::string expected = "expected one of ";
        for (std::size_t i = 0; i < Count; ++i)
            expected += (i == 0 ? "" : ", ") + std::string(names[i]);
        Fail(path, expected);
    }
    return std::size_t(name - names.begin());
}

// The power levels of HCI, in dBm.
constexpr std::int64_t MinimumPower = -127;
// Both RSSI values and txPower are held to this range.
constexpr std::int64_t MaximumPower = 20;

// One level, or a non-empty list of them.
std::vector<std::int32_t> PowerLevels(const json& value, const std::string& path) {
    // A plain number is read as a one-element list, the form WriteLowEnergy writes for a single
    // level, so the pair round-trips.
    if (!value.is_array())
        return {std::int32_t(Integer(value, path, MinimumPower, MaximumPower))};
    if (value.empty())
        Fail(path, "expected a level or a non-empty list of levels");
    std::vector<std::int32_t> levels;
    for (std::size_t i = 0; i < value.size(); ++i)
        levels.push_back(std::int32_t(Integer(value[i], Item(path, i), MinimumPower, MaximumPower)));
    return levels;
}

// The list must be non-empty, so only a device without the key has empty Transports, which
// AnsweringTransports treats as BR/EDR.
TTransports Transports(const json& value, const std::string& path) {
    if (!value.is_array() || value.empty())
        Fail(path, "expected a list of bredr, le or both");
    TTransports transports;
    for (std::size_t i = 0; i < value.size(); ++i)
        transports.Include(TTransport(Choice(value[i], Item(path, i), TransportNames)));
    return transports;
}

// A 16-bit or 32-bit UUID in 4 or 8 hexadecimal digits, widened into the base UUID, or a 128-bit one
// in the registry form with or without braces; kept in the registry form.
std::string ServiceUUID(const json& value, const std::string& path) {
    // Only text of exactly 4 or 8 hexadecimal digits takes the short path; eight digits fit in 32
    // bits. Anything else, such as "180Z", goes to GuidFromText and fails there. Every form is
    // turned into GuidToText's text, so "180D" and its 128-bit spelling yield the same string, and
    // DistinctItems catches them as duplicates.
    const std::string text = Text(value, path);
    std::optional<TGuid> uuid;
    if ((text.size() == 4 || text.size() == 8) &&
        std::all_of(text.begin(), text.end(), [](char c) { return HexDigitValue(c) >= 0; }))
        uuid = ShortUUIDToGUID(std::uint32_t(std::stoul(text, nullptr, 16)));
    else
        uuid = GuidFromText(text);
    if (!uuid)
        Fail(path,
             "expected a UUID such as \"180D\", \"0000FE2C\" or \"6E400001-B5A3-F393-E0A9-E50E24DCCA9E\"");
    return GuidToText(*uuid);
}

// The company is required and the data optional, so a missing payload gives an entry with no data.
// The duplicate check, which compares 2 characters, and the writer, which skips 2 characters, both
// treat an entry's first two bytes as its company.
std::string ManufacturerData(const json& value, const std::string& path) {
    CheckObject(value, path, {"company", "data"});
    const auto company =
        std::uint16_t(Integer(Required(value, path, "company"), Member(path, "company"), 0, 0xFFFF));
    const auto data = value.find("data");
    return ManufacturerDataEntry(company,
                                 data == value.end() ? std::string() : HexBytes(*data, Member(path, "data")));
}

// The items of the optional array KEY, each read by READ; an item whose first IDENTIFYING characters
// are those of an earlier one is an error named SAME.
template<class TRead>
std::vector<std::string> DistinctItems(const json& object, const std::string& path, const char* key,
                                       TRead read, std::size_t identifying, const char* same) {
    // Each new item is compared with all earlier ones. IDENTIFYING set to npos compares whole
    // items; 2 compares only the company, so two entries with company 76 but different data still
    // fail.
    std::vector<std::string> items;
    const auto found = object.find(key);
    if (found == object.end())
        return items;
    const std::string listPath = Member(path, key);
    // The Array check in the loop condition reports a non-array under the list's own path.
    for (std::size_t i = 0; i < Array(*found, listPath).size(); ++i) {
        std::string item = read((*found)[i], Item(listPath, i));
        if (std::any_of(items.begin(), items.end(), [&](const std::string& earlier) {
                return earlier.substr(0, identifying) == item.substr(0, identifying);
            }))
            Fail(Item(listPath, i), same);
        items.push_back(std::move(item));
    }
    return items;
}

// The keys of the device VALUE that its transports do not allow, and an address against its type.
void CheckTransportKeys(const json& value, const std::string& path, const TScenarioDevice& device) {
    // Using AnsweringTransports means a device without "transports" counts as BR/EDR only, so any
    // Low Energy key on it fails, and so does classOfDevice or sdp on a device listing only le.
    const TTransports transports = device.AnsweringTransports();
    if (!transports.Has(ltBREDR))
        for (const char* key : ClassicKeys)
            if (value.contains(key))
                Fail(Member(path, key), "only for a device with the bredr transport");
    if (!transports.Has(ltLE))
        for (const char* key : LowEnergyKeys)
            if (value.contains(key))
                Fail(Member(path, key), "only for a device with the le transport");
    // A device answering on BR/EDR, alone or with le, must have a public address.
    if (device.AddressType != atPublic && transports.Has(ltBREDR))
        Fail(Member(path, "addressType"),
             "a random address is only for a device with the le transport alone");
    if (device.RotationSeconds != 0 && !IsPrivateAddress(device.AddressType))
        Fail(Member(path, "rotationSeconds"), "only for a private address");
    // A 48-bit address shifted right by 46 leaves its top two bits, compared with TopBits read in
    // base 2. For example, a static random address starting C0 gives 0b11 = 3, which matches "11";
    // a public address has nullptr and skips the check.
    const char* top = TopBits[device.AddressType];
    if (top != nullptr && device.Address >> 46 != std::strtoull(top, nullptr, 2))
        Fail(Member(path, "address"), std::string("expected the two top bits ") + top + " of a " +
                                          std::string(AddressTypeNames[device.AddressType]) + " address");
}

// All Low Energy keys are read before CheckTransportKeys, because the check needs the final
// transports and address type. A malformed value under a key the transports forbid therefore
// reports its own error first.
void ParseLowEnergy(const json& value, const std::string& path, TScenarioDevice& device) {
    const auto transports = value.find("transports");
    if (transports != value.end())
        device.Transports = Transports(*transports, Member(path, "transports"));
    const auto type = value.find("addressType");
    if (type != value.end())
        device.AddressType = TAddressType(Choice(*type, Member(path, "addressType"), AddressTypeNames));
    const auto rotation = value.find("rotationSeconds");
    // The minimum is 1, so a RotationSeconds of 0 always means the key was absent, and the writer
    // omits 0.
    if (rotation != value.end())
        device.RotationSeconds = Integer(*rotation, Member(path, "rotationSeconds"), 1, MaximumTime);
    const auto rssi = value.find("rssi");
    if (rssi != value.end())
        device.RSSI = PowerLevels(*rssi, Member(path, "rssi"));
    const auto txPower = value.find("txPower");
    if (txPower != value.end())
        device.TxPower = std::int32_t(Integer(*txPower, Member(path, "txPower"), MinimumPower, MaximumPower));
    // An absent appearance is 0, which WriteLowEnergy omits.
    device.Appearance = std::uint16_t(OptionalInteger(value, path, "appearance", 0, 0xFFFF));
    device.ManufacturerData = DistinctItems(value, path, "manufacturerData", ManufacturerData, 2,
                                            "the same company as an earlier entry");
    // npos compares the whole registry-form text.
    device.ServiceUUIDs = DistinctItems(value, path, "serviceUUIDs", ServiceUUID, std::string::npos,
                                        "the same UUID as an earlier one");
    CheckTransportKeys(value, path, device);
}

// Only name and address are required; the rest default to 0 or false, matching TScenarioRadio's
// defaults.
TScenarioRadio ParseRadio(const json& value, const std::string& path) {
    CheckObject(
        value, path,
        {"name", "address", "classOfDevice", "manufacturer", "lmpSubversion", "discoverable", "connectable"});
    TScenarioRadio radio;
    radio.Name = Text(Required(value, path, "name"), Member(path, "name"));
    radio.Address = Address(Required(value, path, "address"), Member(path, "address"));
    radio.ClassOfDevice = std::uint32_t(OptionalInteger(value, path, "classOfDevice", 0, MaximumClass));
    radio.Manufacturer = std::uint16_t(OptionalInteger(value, path, "manufacturer", 0, 0xFFFF));
    radio.LmpSubversion = std::uint16_t(OptionalInteger(value, path, "lmpSubversion", 0, 0xFFFF));
    radio.Discoverable = OptionalBoolean(value, path, "discoverable");
    radio.Connectable = OptionalBoolean(value, path, "connectable");
    return radio;
}

// inRange is required but may be empty, which gives a device that is never in range.
TScenarioDevice ParseDevice(const json& value, const std::string& path) {
    CheckObject(value, path,
                {"address", "name", "classOfDevice", "inRange", "sdp", "transports", "addressType",
                 "rotationSeconds", "rssi", "txPower", "appearance", "manufacturerData", "serviceUUIDs"});
    TScenarioDevice device;
    device.Address = Address(Required(value, path, "address"), Member(path, "address"));
    device.Name = OptionalText(value, path, "name");
    device.ClassOfDevice = std::uint32_t(OptionalInteger(value, path, "classOfDevice", 0, MaximumClass));
    const std::string rangePath = Member(path, "inRange");
    const json& inRange = Array(Required(value, path, "inRange"), rangePath);
    for (std::size_t i = 0; i < inRange.size(); ++i)
        device.InRange.push_back(Span(inRange[i], Item(rangePath, i)));
    const auto sdp = value.find("sdp");
    // null and absence both leave Records empty, meaning no records at all, while [] engages an
    // empty list. In TSimulatedRadio the first makes ServiceBegin fail with leServiceNotFound,
    // while the second begins a search whose first ServiceNext reports leNoMoreResults.
    if (sdp != value.end() && !sdp->is_null()) {
        const std::string sdpPath = Member(path, "sdp");
        device.Records.emplace();
        for (std::size_t i = 0; i < Array(*sdp, sdpPath).size(); ++i)
            device.Records->push_back(HexBytes((*sdp)[i], Item(sdpPath, i)));
    }
    // Read last because it also checks classOfDevice and sdp, read above, against the device's
    // transports.
    ParseLowEnergy(value, path, device);
    return device;
}

// Unlike a device span, the time is given as separate "from" and "to" keys; to equal to from gives
// a fault that never fires. The error must be from 1 to 0xFFFFFFFF.
TScenarioFault ParseFault(const json& value, const std::string& path) {
    CheckObject(value, path, {"op", "from", "to", "error", "address"});
    TScenarioFault fault;
    const std::string opPath = Member(path, "op");
    const std::string op = Text(Required(value, path, "op"), opPath);
    const auto name = std::find(FaultOperationNames.begin(), FaultOperationNames.end(), op);
    if (name == FaultOperationNames.end())
        Fail(opPath, "expected one of inquiryBegin, inquiryNext, sdpBegin, sdpNext, radioInfo");
    fault.Operation = TFaultOperation(name - FaultOperationNames.begin());
    fault.When.From = Integer(Required(value, path, "from"), Member(path, "from"), 0, MaximumTime);
    fault.When.To = Integer(Required(value, path, "to"), Member(path, "to"), 0, MaximumTime);
    if (fault.When.To < fault.When.From)
        Fail(Member(path, "to"), "expected to >= from");
    fault.Error =
        std::uint32_t(Integer(Required(value, path, "error"), Member(path, "error"), 1, 0xFFFFFFFF));
    const auto address = value.find("address");
    if (address != value.end()) {
        if (fault.Operation != foSdpBegin && fault.Operation != foSdpNext)
            Fail(Member(path, "address"), "only allowed for sdpBegin and sdpNext");
        fault.Address = Address(*address, Member(path, "address"));
    }
    return fault;
}

// Each element of the optional array KEY read by PARSE.
template<class TParse>
void ParseList(const json& root, const char* key, TParse parse) {
    // An absent key adds nothing; the key itself starts the path, so items are named "radios[0]",
    // "devices[1]" and so on.
    const auto found = root.find(key);
    if (found == root.end())
        return;
    const std::string path = key;
    for (std::size_t i = 0; i < Array(*found, path).size(); ++i)
        parse((*found)[i], Item(path, i));
}

// Drops the first and last characters of FormatAddressText's text to give the form written into
// the JSON.
std::string PlainAddress(std::uint64_t address) {
    const std::string text = FormatAddressText(address);
    return text.substr(1, text.size() - 2);
}

// Follows the parser's events to know the key of the value being read, so that an error the parser
// raises in the middle of the text is named by its key as well, for example "devices[2].name".
class TKeyTracker {
public:
    // A container start pushes a frame, and a key event stores the key in the current object's
    // frame. A container end pops its frame and counts it as one element of the enclosing array,
    // and a plain value counts too. Count is thus the index of the element being read: after the
    // first object of "devices" closes, an error in the next one is named devices[1]. A key stays
    // in its frame until the next key replaces it.
    void Note(json::parse_event_t event, const json& parsed) {
        using TEvent = json::parse_event_t;
        switch (event) {
        case TEvent::object_start:
        case TEvent::array_start:
            FFrames.push_back({event == TEvent::array_start, {}, 0});
            break;
        case TEvent::key:
            FFrames.back().Key = parsed.get_ref<const std::string&>();
            break;
        case TEvent::object_end:
        case TEvent::array_end:
            FFrames.pop_back();
            ElementRead();
            break;
        case TEvent::value:
            ElementRead();
            break;
        }
    }

    // Frames are taken outermost first. For example, frames for the object under "devices", an
    // array with Count 2 and an object under "name" give "devices[2].name"; an object frame with
    // no key yet adds nothing.
    std::string Path() const {
        std::string path;
        for (const TFrame& frame : FFrames) {
            if (frame.Array)
                path = Item(path, frame.Count);
            else if (!frame.Key.empty())
                path = Member(path, frame.Key);
        }
        return path;
    }

private:
    struct TFrame {
        bool Array;
        std::string Key;
        std::size_t Count; // arrays: the elements read so far, the index of the one being read
    };

    // Only arrays count their elements; objects are named by key.
    void ElementRead() {
        if (!FFrames.empty() && FFrames.back().Array)
            ++FFrames.back().Count;
    }

    // The stack of open containers, outermost first.
    std::vector<TFrame> FFrames;
};

// The [from, to] pair that Span reads.
ojson SpanJson(const TTimeSpan& span) {
    return ojson::array({span.From, span.To});
}

// The list of integers that starts with the "[" at TEXT[START], with a blank after each comma and no
// other blank; nothing when no such list starts there.
std::optional<std::string> NumberList(const std::string& text, std::size_t start) {
    // Only space and newline count as blanks, the only ones dump(2) puts between array elements.
    // For example, "[\n  5,\n  10\n]" gives "[5, 10]". A nested array, a string or a fraction
    // stops the match, and so does "[]", since its first character is not a digit.
    const auto isBlank = [](char c) { return c == ' ' || c == '\n'; };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::string list = "[";
    std::size_t i = start + 1;
    for (;;) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        if (i < text.size() && text[i] == '-')
            list += text[i++];
        if (i == text.size() || !isDigit(text[i]))
            return std::nullopt;
        while (i < text.size() && isDigit(text[i]))
            list += text[i++];
        while (i < text.size() && isBlank(text[i]))
            ++i;
        if (i == text.size())
            return std::nullopt;
        // Consumes the separator; anything but ']' or ',' after a number ends the match.
        if (text[i++] == ']')
            return list + "]";
        if (text[i - 1] != ',')
            return std::nullopt;
        list += ", ";
    }
}

// The JSON TEXT with each list of integers (a span, a list of levels) on one line, so that a long list
// of them stays readable. Brackets inside strings are left as they are.
std::string OneLineNumberLists(const std::string& text) {
    // Brackets are only checked outside strings. After a list is copied, i moves to the list's own
    // ']', since a list of integers holds no other bracket, and the loop's ++i steps past it.
    // Inside a string, a backslash and the character after it are copied together, so an escaped
    // quote does not end the string.
    std::string result;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!inString && text[i] == '[') {
            if (const auto list = NumberList(text, i)) {
                result += *list;
                i = text.find(']', i);
                continue;
            }
        }
        if (text[i] == '"')
            inString = !inString;
        else if (inString && text[i] == '\\')
            result += text[i++]; // the escaped character follows
        result += text[i];
    }
    return result;
}

// A registry-form UUID as a person writes it: 16-bit and 32-bit ones in their short form.
std::string WrittenUUID(const std::string& registryForm) {
    // A UUID whose text equals the widened form of its own Data1 is in the base range. Data1 up to
    // 0xFFFF prints 4 digits and larger values 8, so 0x0000FE2C is written "FE2C", which
    // ServiceUUID widens back to the same text.
    const TGuid uuid = GuidFromText(registryForm).value_or(TGuid{});
    if (ShortUUIDToGUID(uuid.Data1) != uuid)
        return registryForm;
    char digits[9];
    std::snprintf(digits, sizeof digits, uuid.Data1 > 0xFFFF ? "%08X" : "%04X", unsigned(uuid.Data1));
    return digits;
}

// The Low Energy keys of DEVICE (and its RSSI) into ENTRY, each only when it differs from its default.
void WriteLowEnergy(const TScenarioDevice& device, ojson& entry) {
    // Written in AllTransports order and only when non-empty, since an absent key is what marks a
    // classic device.
    if (!device.Transports.Empty()) {
        entry["transports"] = ojson::array();
        for (const TTransport transport : AllTransports)
            if (device.Transports.Has(transport))
                entry["transports"].push_back(TransportNames[transport]);
    }
    if (device.AddressType != atPublic)
        entry["addressType"] = AddressTypeNames[device.AddressType];
    if (device.RotationSeconds != 0)
        entry["rotationSeconds"] = device.RotationSeconds;
    // A single level is written as a plain number, and more than one as a list.
    if (device.RSSI.size() == 1)
        entry["rssi"] = device.RSSI.front();
    else if (!device.RSSI.empty())
        entry["rssi"] = device.RSSI;
    if (device.TxPower != NoPowerLevel)
        entry["txPower"] = device.TxPower;
    if (device.Appearance != 0)
        entry["appearance"] = device.Appearance;
    // push_back on a missing key makes it an array, so the key appears only when there are
    // entries. The min keeps substr in range for an entry shorter than the two company bytes.
    for (const std::string& data : device.ManufacturerData)
        entry["manufacturerData"].push_back(
            {{"company", ManufacturerCompany(data).value_or(0)},
             {"data", HexText(data.substr(std::min<std::size_t>(2, data.size())))}});
    for (const std::string& uuid : device.ServiceUUIDs)
        entry["serviceUUIDs"].push_back(WrittenUUID(uuid));
}

} // namespace

// Works in two phases: nlohmann parses the text while TKeyTracker follows its events, then the
// tree is checked key by key. The callback returns true so every value is kept.
TScenario ParseScenario(std::string_view text) {
    TKeyTracker key;
    json root;
    try {
        root = json::parse(text, [&key](int, json::parse_event_t event, json& parsed) {
            key.Note(event, parsed);
            return true;
        });
    } catch (const json::out_of_range&) {
        // A number beyond the range of a double, such as 1e400.
        Fail(key.Path().empty() ? "the top level" : key.Path(), "number out of range");
    } catch (const json::exception& error) {
        throw EScenarioError("Scenario is not valid JSON" + (key.Path().empty() ? "" : " at " + key.Path()) +
                             ": " + error.what());
    }
    CheckObject(root, "", {"inquiryMillis", "radios", "devices", "faults"});
    TScenario scenario;
    // Up to 3,600,000 milliseconds, one hour, of simulated inquiry time.
    scenario.InquiryMillis = OptionalInteger(root, "", "inquiryMillis", 0, 3600000);
    ParseList(root, "radios", [&](const json& value, const std::string& path) {
        scenario.Radios.push_back(ParseRadio(value, path));
    });
    ParseList(root, "devices", [&](const json& value, const std::string& path) {
        TScenarioDevice device = ParseDevice(value, path);
        // Duplicates are found by scenario address, not by the rotated addresses PrivateAddressAt
        // derives.
        for (const TScenarioDevice& earlier : scenario.Devices)
            if (earlier.Address == device.Address)
                Fail(Member(path, "address"), "the same address as an earlier device");
        scenario.Devices.push_back(std::move(device));
    });
    ParseList(root, "faults", [&](const json& value, const std::string& path) {
        scenario.Faults.push_back(ParseFault(value, path));
    });
    return scenario;
}

// The file is read in binary, 64 KiB at a time. errno is saved across fclose so that a read error
// reports its own cause, and clearing file sends that case to the same throw as an open failure.
// Parse errors are prefixed with the path, giving "PATH: Scenario error at ...".
TScenario LoadScenarioFile(const std::string& path) {
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file != nullptr) {
        char buffer[65536];
        std::size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, count);
        const bool failed = std::ferror(file) != 0;
        const int error = errno;
        std::fclose(file);
        errno = error;
        if (failed)
            file = nullptr;
    }
    if (file == nullptr)
        throw EScenarioError("Unable to read scenario file " + path + ": " + std::strerror(errno));
    try {
        return ParseScenario(text);
    } catch (const EScenarioError& error) {
        throw EScenarioError(path + ": " + error.what());
    }
}

// Every top-level key and radio field is always written, even at its default, while device keys of
// one transport only appear where CheckTransportKeys allows them, so ParseScenario accepts the
// output.
std::string ScenarioToJson(const TScenario& scenario) {
    ojson root = ojson::object();
    root["inquiryMillis"] = scenario.InquiryMillis;
    root["radios"] = ojson::array();
    for (const TScenarioRadio& radio : scenario.Radios)
        root["radios"].push_back({{"name", radio.Name},
                                  {"address", PlainAddress(radio.Address)},
                                  {"classOfDevice", radio.ClassOfDevice},
                                  {"manufacturer", radio.Manufacturer},
                                  {"lmpSubversion", radio.LmpSubversion},
                                  {"discoverable", radio.Discoverable},
                                  {"connectable", radio.Connectable}});
    root["devices"] = ojson::array();
    for (const TScenarioDevice& device : scenario.Devices) {
        // A Low Energy only device has neither a class nor service records.
        const bool classic = device.AnsweringTransports().Has(ltBREDR);
        ojson entry{{"address", PlainAddress(device.Address)}, {"name", device.Name}};
        if (classic)
            entry["classOfDevice"] = device.ClassOfDevice;
        entry["inRange"] = ojson::array();
        for (const TTimeSpan& span : device.InRange)
            entry["inRange"].push_back(SpanJson(span));
        if (classic)
            entry["sdp"] = nullptr;
        if (classic && device.Records) {
            entry["sdp"] = ojson::array();
            for (const std::string& record : *device.Records)
                entry["sdp"].push_back(HexText(record));
        }
        WriteLowEnergy(device, entry);
        root["devices"].push_back(std::move(entry));
    }
    root["faults"] = ojson::array();
    for (const TScenarioFault& fault : scenario.Faults) {
        // FaultOperationNames is indexed by the enum, the reverse of the cast in ParseFault.
        ojson entry{{"op", FaultOperationNames[std::size_t(fault.Operation)]},
                    {"from", fault.When.From},
                    {"to", fault.When.To},
                    {"error", fault.Error}};
        if (fault.Address)
            entry["address"] = PlainAddress(*fault.Address);
        root["faults"].push_back(std::move(entry));
    }
    // Indented by two spaces, then lists of integers are folded onto one line; a final newline
    // ends the text.
    return OneLineNumberLists(root.dump(2)) + "\n";
}

} // namespace orvelle
