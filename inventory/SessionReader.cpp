// The reader of the session file's structure: the properties applied in file order, over the tokens of
// the text. Any error rejects the whole text; nothing is allocated from a number in the text, and the
// memory a text may take is bounded by its size.
#include "inventory/LocationLoader.h"
#include "inventory/SessionFile.h"
#include "inventory/SessionTokenizer.h"
#include "sdp/Uuid.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

namespace orvelle {

namespace {

// The memory a text may make the state take: this many times the bytes read so far, and a fixed
// allowance besides, so that a crafted text of many tiny items (an empty string, "item end") is
// rejected rather than take tens of times its size. Sessions the program writes stay far below it:
// their devices and log lines take one to three times their bytes.
constexpr std::size_t MemoryPerByte = 8;
constexpr std::size_t MemoryAllowance = std::size_t{16} << 20;

// What one device record takes besides its texts: the record, its two places in the list (the
// reader's and the list's own) and its entry in the list's address index.
constexpr std::size_t DeviceMemory = sizeof(TBTDevice) + 2 * sizeof(void*) + 64;

// What a text takes: the string itself and, beyond the short texts kept inside it, its characters.
constexpr std::size_t TextMemory(std::size_t length) {
    return sizeof(std::string) + (length >= sizeof(std::string) / 2 ? length + 1 : 0);
}

// The structure and the properties. Each property is applied as soon as it is read, through the
// same setters the program uses, so the file's order decides the outcome.
class TSessionReader {
public:
    explicit TSessionReader(TLineWindows& windows) : FTokens(windows) {}

    std::unique_ptr<TSessionState> Read();

private:
    void Expect(char symbol);
    void AppendIdentifier(std::string& text);
    std::string_view PropertyPath();
    std::string ReadString();
    std::vector<std::string> ReadStringList();
    std::int32_t ReadInteger();
    bool ReadBoolean();
    // The value an identifier names, through BY_NAME, which gives none for a name that is no value.
    template<class ByName>
    auto ReadNamedValue(ByName&& byName) {
        const auto value = byName(FTokens.Kind() == tkIdentifier ? FTokens.Identifier() : "");
        if (!value)
            Reject();
        FTokens.Advance();
        return *value;
    }
    void ReadNil();
    void SkipIndex();
    void Charge(std::size_t bytes);
    void ReadSessionProperty(TSessionState& state, TLocationLoader& locations, std::string_view path);
    void ReadDeviceList(TDeviceList& list);
    void ReadDeviceProperty(TBTDevice& device, std::string_view path);
    bool ReadLowEnergyProperty(TBTDevice& device, std::string_view path);
    TTransports ReadTransports();

    TTokenizer FTokens;
    std::string FJoined;
    std::vector<std::string> FEntries;
    std::string FPath;
    // The memory the state and the reader's buffers took so far, as estimated by Charge.
    std::size_t FCharged = 0;
    bool FLocationListDropped = false;
    bool FLogDropped = false;
};

// Counts BYTES of memory about to be taken for the state and rejects the text when all it took exceeds
// the bound for the bytes read so far.
void TSessionReader::Charge(std::size_t bytes) {
    FCharged += bytes;
    if (FCharged > MemoryPerByte * FTokens.BytesRead() + MemoryAllowance)
        Reject();
}

void TSessionReader::Expect(char symbol) {
    if (!FTokens.IsSymbol(symbol))
        Reject();
    FTokens.Advance();
}

// Appends the identifier to TEXT before moving on: moving on may replace the window it lies in.
void TSessionReader::AppendIdentifier(std::string& text) {
    if (FTokens.Kind() != tkIdentifier)
        Reject();
    text += FTokens.Identifier();
    FTokens.Advance();
}

// The path in a buffer kept for the whole read, valid until the next call. The strings of the value
// decode as the property's kind: the service records and the manufacturer data are byte texts, every
// other string is a text.
std::string_view TSessionReader::PropertyPath() {
    FPath.clear();
    AppendIdentifier(FPath);
    while (FTokens.IsSymbol('.')) {
        FTokens.Advance();
        FPath += '.';
        AppendIdentifier(FPath);
    }
    const bool bytes = SameText(FPath, "RawSDPStream") || SameText(FPath, "RawSDPRecords.Strings") ||
                       SameText(FPath, "ManufacturerData.Strings");
    FTokens.SetStringKind(bytes ? skBytes : skText);
    Expect('=');
    return FPath;
}

// One string value: string tokens joined by "+". Joined parts gather in a buffer kept for the
// whole read, so that each value is allocated once, at its size.
std::string TSessionReader::ReadString() {
    if (FTokens.Kind() != tkString)
        Reject();
    FJoined.assign(FTokens.String());
    bool surrogates = FTokens.StringHasSurrogates();
    FTokens.Advance();
    while (FTokens.IsSymbol('+')) {
        FTokens.Advance();
        if (FTokens.Kind() != tkString)
            Reject();
        FJoined += FTokens.String();
        surrogates = surrogates || FTokens.StringHasSurrogates();
        FTokens.Advance();
    }
    if (surrogates)
        PairSurrogates(FJoined);
    Charge(TextMemory(FJoined.size()));
    return FJoined;
}

// The entries gather in a buffer kept for the whole read, so that the list is allocated once, at
// its size, whatever the number of entries.
std::vector<std::string> TSessionReader::ReadStringList() {
    Expect('(');
    FEntries.clear();
    while (!FTokens.IsSymbol(')')) {
        // The entry's place in the buffer and in the list made from it.
        Charge(2 * sizeof(std::string));
        FEntries.push_back(ReadString());
    }
    FTokens.Advance();
    return {std::make_move_iterator(FEntries.begin()), std::make_move_iterator(FEntries.end())};
}

std::int32_t TSessionReader::ReadInteger() {
    if (FTokens.Kind() != tkInteger || FTokens.Integer() < INT32_MIN || FTokens.Integer() > INT32_MAX)
        Reject();
    const auto value = static_cast<std::int32_t>(FTokens.Integer());
    FTokens.Advance();
    return value;
}

bool TSessionReader::ReadBoolean() {
    const bool value = FTokens.IsKeyword("True");
    if (!value && !FTokens.IsKeyword("False"))
        Reject();
    FTokens.Advance();
    return value;
}

void TSessionReader::ReadNil() {
    if (!FTokens.IsKeyword("nil"))
        Reject();
    FTokens.Advance();
}

// An optional "[number]" after a class name or "item", which carries nothing the state keeps.
void TSessionReader::SkipIndex() {
    if (!FTokens.IsSymbol('['))
        return;
    FTokens.Advance();
    if (FTokens.Kind() != tkInteger)
        Reject();
    FTokens.Advance();
    Expect(']');
}

std::unique_ptr<TSessionState> TSessionReader::Read() {
    if (!FTokens.IsKeyword("object") && !FTokens.IsKeyword("inherited") && !FTokens.IsKeyword("inline"))
        Reject();
    FTokens.Advance();
    std::string name;
    std::string className;
    AppendIdentifier(className);
    if (FTokens.IsSymbol(':')) {
        FTokens.Advance();
        name = std::move(className);
        className.clear();
        AppendIdentifier(className);
    }
    SkipIndex();
    if (!SameText(className, "TSessionState"))
        Reject();
    auto state = std::make_unique<TSessionState>();
    state->Name = name;
    TLocationLoader locations(*state);
    while (!FTokens.IsKeyword("end"))
        ReadSessionProperty(*state, locations, PropertyPath());
    FTokens.CheckLastLine();
    locations.Finish();
    return state;
}

void TSessionReader::ReadSessionProperty(TSessionState& state, TLocationLoader& locations,
                                         std::string_view path) {
    if (SameText(path, "DeviceList")) {
        ReadDeviceList(state.DeviceList());
    } else if (SameText(path, "LocationList.Strings") && !FLocationListDropped) {
        state.LocationList = ReadStringList();
        locations.ListReplaced();
    } else if (SameText(path, "LocationList")) {
        ReadNil();
        FLocationListDropped = true;
        state.LocationList.clear();
        locations.ListReplaced();
    } else if (SameText(path, "Location") && !FLocationListDropped) {
        // A new location's place in the list and among the known locations.
        if (locations.SetLocation(ReadString()))
            Charge(2 * sizeof(std::string) + 32);
    } else if (SameText(path, "Log.Strings") && !FLogDropped) {
        state.Log = ReadStringList();
    } else if (SameText(path, "Log")) {
        ReadNil();
        FLogDropped = true;
        state.Log.clear();
    } else if (SameText(path, "HideInactive")) {
        state.HideInactive = ReadBoolean();
    } else if (SameText(path, "FoundSound")) {
        state.FoundSound = ReadString();
    } else {
        // Unknown properties, and a list or location used after its list was set to nil.
        Reject();
    }
}

// "<" items ">"; a collection with items replaces the list's records, an empty one leaves them.
void TSessionReader::ReadDeviceList(TDeviceList& list) {
    Expect('<');
    bool emptied = false;
    while (!FTokens.IsSymbol('>')) {
        if (!FTokens.IsKeyword("item"))
            Reject();
        FTokens.Advance();
        SkipIndex();
        if (!emptied) {
            list.Clear();
            emptied = true;
        }
        Charge(DeviceMemory);
        TBTDevice& device = list.AddDevice();
        while (!FTokens.IsKeyword("end"))
            ReadDeviceProperty(device, PropertyPath());
        FTokens.Advance();
    }
    FTokens.Advance();
}

// Device properties that are plain fields, by name (views, so that a comparison looks at the
// lengths first).
constexpr std::pair<std::string_view, std::string TBTDevice::*> DeviceTexts[] = {
    {"Name", &TBTDevice::Name},
    {"Address", &TBTDevice::Address},
    {"RawSDPStream", &TBTDevice::RawSDPStream},
    {"Location", &TBTDevice::Location},
};
constexpr std::pair<std::string_view, std::int32_t TBTDevice::*> DeviceNumbers[] = {
    {"FirstSeen", &TBTDevice::FirstSeen},
    {"LastSeen", &TBTDevice::LastSeen},
    {"SeenCount", &TBTDevice::SeenCount},
    {"Flags", &TBTDevice::Flags},
};

void TSessionReader::ReadDeviceProperty(TBTDevice& device, std::string_view path) {
    for (const auto& [name, field] : DeviceTexts) {
        if (SameText(path, name)) {
            device.*field = ReadString();
            return;
        }
    }
    for (const auto& [name, field] : DeviceNumbers) {
        if (SameText(path, name)) {
            device.*field = ReadInteger();
            return;
        }
    }
    if (SameText(path, "Type")) {
        device.Type = ReadNamedValue(DeviceTypeByName);
    } else if (SameText(path, "MajorClass")) {
        device.SetMajorClass(ReadInteger());
    } else if (SameText(path, "MinorClass")) {
        device.SetMinorClass(ReadInteger());
    } else if (SameText(path, "RawSDPRecords.Strings")) {
        device.RawSDPRecords = ReadStringList();
    } else if (!ReadLowEnergyProperty(device, path)) {
        Reject();
    }
}

// The properties that Low Energy adds; false for a path that is none of them.
bool TSessionReader::ReadLowEnergyProperty(TBTDevice& device, std::string_view path) {
    if (SameText(path, "Transports")) {
        device.Transports = ReadTransports();
    } else if (SameText(path, "AddressType")) {
        device.AddressType = ReadNamedValue(StoredAddressTypeByName);
    } else if (SameText(path, "TxPower")) {
        device.TxPower = ReadInteger();
    } else if (SameText(path, "Appearance")) {
        device.Appearance = ReadInteger();
    } else if (SameText(path, "ManufacturerData.Strings")) {
        device.ManufacturerData = ReadStringList();
        for (const std::string& entry : device.ManufacturerData) {
            if (!ManufacturerCompany(entry))
                Reject();
        }
    } else if (SameText(path, "ServiceUUIDs.Strings")) {
        device.ServiceUUIDs = ReadStringList();
        for (const std::string& uuid : device.ServiceUUIDs) {
            if (!GuidFromText(uuid))
                Reject();
        }
    } else {
        return false;
    }
    return true;
}

// "[" transport names separated by "," "]".
TTransports TSessionReader::ReadTransports() {
    Expect('[');
    TTransports transports;
    while (!FTokens.IsSymbol(']')) {
        if (!transports.Empty())
            Expect(',');
        transports.Include(ReadNamedValue(TransportByName));
    }
    FTokens.Advance();
    return transports;
}

// The state READ makes, or none for every rejection, the lack of memory included.
template<class Read>
std::unique_ptr<TSessionState> StateOrNone(Read&& read) {
    try {
        return read();
    } catch (const TReadError&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

std::unique_ptr<TSessionState> ComponentFromText(std::string_view text) {
    // The text goes through the same windows as a file's, which give the tokenizer its slack.
    return ComponentFromSource([text](char* buffer, std::size_t size) mutable {
        const std::size_t count = std::min(size, text.size());
        std::memcpy(buffer, text.data(), count);
        text.remove_prefix(count);
        return std::optional<std::size_t>(count);
    });
}

std::unique_ptr<TSessionState> ComponentFromSource(const TByteSource& source) {
    return StateOrNone([&source] {
        TLineWindows windows(source);
        return TSessionReader(windows).Read();
    });
}

} // namespace orvelle
