// Reading the daemon's property dictionaries: each known name taken only with its documented type,
// everything else skipped.
#include "bluetooth/bluez/BlueZProperties.h"

#include <algorithm>
#include <cstring>

namespace orvelle {

namespace {

template<class T>
void Take(std::optional<T>& target, const std::optional<T>& source) {
    if (source)
        target = source;
}

int ReadString(sd_bus_message* message, char type, std::optional<std::string>& target) {
    const char* value = nullptr;
    const int result = sd_bus_message_read_basic(message, type, &value);
    if (result > 0)
        target = value;
    return result;
}

template<class T>
int ReadValue(sd_bus_message* message, char type, std::optional<T>& target) {
    T value{};
    const int result = sd_bus_message_read_basic(message, type, &value);
    if (result > 0)
        target = value;
    return result;
}

int ReadFlag(sd_bus_message* message, std::optional<bool>& target) {
    int value = 0;
    const int result = sd_bus_message_read_basic(message, 'b', &value);
    if (result > 0)
        target = value != 0;
    return result;
}

// Reads a byte array (ay) whole; one longer than any advertisement field is consumed but left out.
int ReadBytes(sd_bus_message* message, std::optional<std::string>& target) {
    const void* bytes = nullptr;
    std::size_t size = 0;
    const int result = sd_bus_message_read_array(message, 'y', &bytes, &size);
    if (result > 0 && size <= MaxAdvertisedBytes)
        target = std::string(static_cast<const char*>(bytes), size);
    return result;
}

// Enters the array at the read position, whose elements have signature CONTENTS, calls READ_ELEMENT
// (which consumes one element) until the array's end and leaves the array. 1 or a negative errno.
template<class ReadElement>
int ForEachElement(sd_bus_message* message, const char* contents, ReadElement readElement) {
    int result = sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, contents);
    if (result <= 0)
        return result < 0 ? result : -EBADMSG;
    while ((result = sd_bus_message_at_end(message, false)) == 0)
        if ((result = readElement()) < 0)
            return result;
    if (result >= 0)
        result = sd_bus_message_exit_container(message);
    return result < 0 ? result : 1;
}

// Like ForEachElement for a dictionary whose entries have signature ENTRY ("sv" for a{sv}): calls
// READ_ENTRY inside each entry.
template<class ReadEntry>
int ForEachEntry(sd_bus_message* message, const char* entry, ReadEntry readEntry) {
    const std::string contents = std::string("{") + entry + "}";
    return ForEachElement(message, contents.c_str(), [&]() -> int {
        int result = sd_bus_message_enter_container(message, SD_BUS_TYPE_DICT_ENTRY, entry);
        if (result <= 0)
            return result < 0 ? result : -EBADMSG;
        if ((result = readEntry()) < 0)
            return result;
        return sd_bus_message_exit_container(message);
    });
}

// The service UUIDs (as): at most MaxAdvertisedEntries texts, each no longer than a UUID text in
// braces; the rest are read and left out.
int ReadUUIDs(sd_bus_message* message, std::optional<std::vector<std::string>>& target) {
    constexpr std::size_t LongestUUIDText = 38;
    std::vector<std::string> uuids;
    const int result = ForEachElement(message, "s", [&] {
        const char* text = nullptr;
        const int read = sd_bus_message_read_basic(message, 's', &text);
        if (read > 0 && uuids.size() < MaxAdvertisedEntries && std::strlen(text) <= LongestUUIDText)
            uuids.emplace_back(text);
        return read;
    });
    if (result > 0)
        target = std::move(uuids);
    return result;
}

// The bytes of the variant at the read position when it holds a byte array; skipped otherwise.
int ReadBytesVariant(sd_bus_message* message, std::optional<std::string>& target) {
    char type = 0;
    const char* contents = nullptr;
    int result = sd_bus_message_peek_type(message, &type, &contents);
    if (result <= 0)
        return result < 0 ? result : -EBADMSG;
    if (type != SD_BUS_TYPE_VARIANT || !contents || std::strcmp(contents, "ay") != 0)
        return sd_bus_message_skip(message, "v");
    if ((result = sd_bus_message_enter_container(message, SD_BUS_TYPE_VARIANT, "ay")) <= 0)
        return result < 0 ? result : -EBADMSG;
    if ((result = ReadBytes(message, target)) <= 0)
        return result < 0 ? result : -EBADMSG;
    return sd_bus_message_exit_container(message);
}

// The manufacturer data (a{qv}, each value ay): at most MaxAdvertisedEntries entries; a value of
// another type or longer than an advertisement field is left out.
int ReadManufacturerData(sd_bus_message* message,
                         std::optional<std::vector<std::pair<std::uint16_t, std::string>>>& target) {
    std::vector<std::pair<std::uint16_t, std::string>> entries;
    const int result = ForEachEntry(message, "qv", [&] {
        std::uint16_t company = 0;
        std::optional<std::string> data;
        int read = sd_bus_message_read_basic(message, 'q', &company);
        if (read > 0)
            read = ReadBytesVariant(message, data);
        if (read >= 0 && data && entries.size() < MaxAdvertisedEntries)
            entries.emplace_back(company, std::move(*data));
        return read;
    });
    if (result > 0)
        target = std::move(entries);
    return result;
}

// The number of entries of a dictionary whose entries have signature ENTRY, their values skipped.
int CountEntries(sd_bus_message* message, const char* entry, std::optional<std::size_t>& target) {
    std::size_t count = 0;
    const int result = ForEachEntry(message, entry, [&] {
        ++count;
        return sd_bus_message_skip(message, entry);
    });
    if (result > 0)
        target = count;
    return result;
}

// The properties read, each with its documented signature and where it goes.
struct TKnownProperty {
    const char* Name;
    const char* Signature;
    int (*Read)(sd_bus_message*, TBlueZProperties&);
};

constexpr TKnownProperty KnownProperties[] = {
    {"Address", "s", [](sd_bus_message* m, TBlueZProperties& p) { return ReadString(m, 's', p.Address); }},
    {"AddressType", "s",
     [](sd_bus_message* m, TBlueZProperties& p) { return ReadString(m, 's', p.AddressType); }},
    {"Name", "s", [](sd_bus_message* m, TBlueZProperties& p) { return ReadString(m, 's', p.Name); }},
    {"Alias", "s", [](sd_bus_message* m, TBlueZProperties& p) { return ReadString(m, 's', p.Alias); }},
    {"Adapter", "o", [](sd_bus_message* m, TBlueZProperties& p) { return ReadString(m, 'o', p.Adapter); }},
    {"Class", "u", [](sd_bus_message* m, TBlueZProperties& p) { return ReadValue(m, 'u', p.Class); }},
    {"RSSI", "n", [](sd_bus_message* m, TBlueZProperties& p) { return ReadValue(m, 'n', p.Rssi); }},
    {"TxPower", "n", [](sd_bus_message* m, TBlueZProperties& p) { return ReadValue(m, 'n', p.TxPower); }},
    {"Appearance", "q",
     [](sd_bus_message* m, TBlueZProperties& p) { return ReadValue(m, 'q', p.Appearance); }},
    {"ManufacturerData", "a{qv}",
     [](sd_bus_message* m, TBlueZProperties& p) { return ReadManufacturerData(m, p.ManufacturerData); }},
    {"UUIDs", "as", [](sd_bus_message* m, TBlueZProperties& p) { return ReadUUIDs(m, p.UUIDs); }},
    {"AdvertisingFlags", "ay",
     [](sd_bus_message* m, TBlueZProperties& p) { return ReadBytes(m, p.AdvertisingFlags); }},
    {"ServiceData", "a{sv}",
     [](sd_bus_message* m, TBlueZProperties& p) { return CountEntries(m, "sv", p.ServiceDataCount); }},
    {"AdvertisingData", "a{yv}",
     [](sd_bus_message* m, TBlueZProperties& p) { return CountEntries(m, "yv", p.AdvertisingDataCount); }},
    {"Powered", "b", [](sd_bus_message* m, TBlueZProperties& p) { return ReadFlag(m, p.Powered); }},
    {"Discoverable", "b", [](sd_bus_message* m, TBlueZProperties& p) { return ReadFlag(m, p.Discoverable); }},
};

// Reads the variant of property NAME into PROPERTIES when its signature is the documented one; leaves
// the variant unread (for the caller to skip) otherwise. Returns 1 when read, 0 when not, or negative.
int ReadKnownProperty(sd_bus_message* message, const char* name, const char* signature,
                      TBlueZProperties& properties) {
    for (const auto& known : KnownProperties) {
        if (std::strcmp(known.Name, name) != 0 || std::strcmp(known.Signature, signature) != 0)
            continue;
        int result = sd_bus_message_enter_container(message, SD_BUS_TYPE_VARIANT, signature);
        if (result > 0)
            result = known.Read(message, properties);
        if (result > 0)
            result = sd_bus_message_exit_container(message);
        return result < 0 ? result : 1;
    }
    return 0;
}

} // namespace

void TBlueZProperties::Merge(const TBlueZProperties& update) {
    Take(Address, update.Address);
    Take(AddressType, update.AddressType);
    Take(Name, update.Name);
    Take(Alias, update.Alias);
    Take(Class, update.Class);
    Take(Rssi, update.Rssi);
    Take(TxPower, update.TxPower);
    Take(Appearance, update.Appearance);
    Take(ManufacturerData, update.ManufacturerData);
    Take(UUIDs, update.UUIDs);
    Take(AdvertisingFlags, update.AdvertisingFlags);
    Take(ServiceDataCount, update.ServiceDataCount);
    Take(AdvertisingDataCount, update.AdvertisingDataCount);
    Take(Powered, update.Powered);
    Take(Discoverable, update.Discoverable);
    Take(Adapter, update.Adapter);
}

bool TBlueZProperties::Heard() const {
    return Rssi || TxPower || ManufacturerData || AdvertisingFlags || ServiceDataCount ||
           AdvertisingDataCount;
}

bool TBlueZProperties::AdvertisedFlags() const {
    return AdvertisingFlags && std::any_of(AdvertisingFlags->begin(), AdvertisingFlags->end(),
                                           [](char bits) { return bits != 0; });
}

int ReadProperties(sd_bus_message* message, TBlueZProperties& properties) {
    return ForEachEntry(message, "sv", [&]() -> int {
        const char* name = nullptr;
        int read = sd_bus_message_read_basic(message, 's', &name);
        if (read < 0)
            return read;
        const char* signature = nullptr;
        char type = 0;
        if ((read = sd_bus_message_peek_type(message, &type, &signature)) < 0)
            return read;
        if (type != SD_BUS_TYPE_VARIANT || !signature)
            return -EBADMSG;
        read = ReadKnownProperty(message, name, signature, properties);
        return read == 0 ? sd_bus_message_skip(message, "v") : read;
    });
}

int ReadInterfaces(sd_bus_message* message, const std::string& path, TBlueZObjects& objects) {
    return ForEachEntry(message, "sa{sv}", [&]() -> int {
        const char* interface = nullptr;
        const int read = sd_bus_message_read_basic(message, 's', &interface);
        if (read < 0)
            return read;
        if (std::strcmp(interface, AdapterInterface) == 0)
            return ReadProperties(message, objects.Adapters[path]);
        if (std::strcmp(interface, DeviceInterface) == 0)
            return ReadProperties(message, objects.Devices[path]);
        return sd_bus_message_skip(message, "a{sv}");
    });
}

int ReadManagedObjects(sd_bus_message* message, TBlueZObjects& objects) {
    return ForEachEntry(message, "oa{sa{sv}}", [&]() -> int {
        const char* path = nullptr;
        const int read = sd_bus_message_read_basic(message, 'o', &path);
        return read < 0 ? read : ReadInterfaces(message, path, objects);
    });
}

} // namespace orvelle
