// Rows of the device table and their three output forms.
#include "views/DeviceTable.h"

#include "base/CodePage.h"
#include "base/HexText.h"
#include "base/Utils.h"
#include "inventory/LowEnergyTexts.h"
#include "sdp/AssignedNumbers.h"
#include "sdp/CompanyNames.h"
#include "views/DeviceTexts.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <locale.h>
#include <wchar.h>

namespace orvelle {

namespace {

// The classic columns, then those of Low Energy data.
constexpr std::size_t ClassicColumns = 10;
// Eighteen headings, the first ClassicColumns (ten) classic and the last eight Low Energy, in the
// order Cells fills them; CSV always writes all eighteen, and the text form drops the last eight
// when no row was seen over LE.
constexpr std::array<const char*, 18> Headings{
    "Name",       "Address",        "Type",       "Class",    "First seen",        "Last seen",
    "Seen count", "Location",       "Flags",      "Services", "Transports",        "Address type",
    "RSSI (dBm)", "TX power (dBm)", "Appearance", "Maker",    "Manufacturer data", "Service UUIDs"};

// ITEMS, each written by TEXT, joined by "; ".
template<class Text>
std::string Joined(const std::vector<std::string>& items, Text text) {
    // Separators go only between items: {"a", "b"} gives "a; b", one item gives its own text, and
    // no items give the empty text.
    std::string joined;
    for (const std::string& item : items)
        joined += (joined.empty() ? "" : "; ") + text(item);
    return joined;
}

std::string Same(const std::string& text) {
    return text;
}

// NoPowerLevel marks an unknown level and gives an empty cell; any other value is its decimal
// text, so -67 gives "-67".
std::string PowerLevelCell(std::int32_t level) {
    return level == NoPowerLevel ? std::string() : std::to_string(level);
}

// The cells of ROW, with its times written by TIMETEXT.
std::array<std::string, Headings.size()> Cells(const TDeviceRow& row, std::string (*timeText)(std::int32_t)) {
    // The ten classic cells, in heading order; the eight Low Energy cells stay empty strings
    // unless the row was seen over LE.
    std::array<std::string, Headings.size()> cells{row.Name,
                                                   row.Address,
                                                   row.Type,
                                                   row.Class,
                                                   timeText(row.FirstSeen),
                                                   timeText(row.LastSeen),
                                                   std::to_string(row.SeenCount),
                                                   row.Location,
                                                   row.Flags,
                                                   Joined(row.Services, Same)};
    if (row.LowEnergy) {
        const std::array<std::string, Headings.size() - ClassicColumns> lowEnergy{
            TransportsText(row.Transports),
            AddressTypeText(row.AddressType),
            PowerLevelCell(row.RSSI),
            PowerLevelCell(row.TxPower),
            AppearanceValueText(row.Appearance),
            row.Maker,
            Joined(row.ManufacturerData, ManufacturerDataText),
            Joined(row.ServiceUUIDs, ServiceUUIDText)};
        std::copy(lowEnergy.begin(), lowEnergy.end(), cells.begin() + ClassicColumns);
    }
    return cells;
}

// The columns a text takes on a terminal, so that columns line up with letters outside ASCII: one a
// character, two for the wide characters of East Asian scripts and for emoji, none for combining
// marks, as the C library's tables of C.UTF-8 say (the tool's own locale may know no characters
// beyond ASCII).
std::size_t Width(const std::string& utf8) {
    // Made once per process; if C.UTF-8 is not available, newlocale gives the null locale and the
    // global locale is used instead.
    static const locale_t Utf8Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    // uselocale changes only this thread's locale, and the previous one is put back before
    // returning.
    const locale_t previous = uselocale(Utf8Locale != locale_t{} ? Utf8Locale : LC_GLOBAL_LOCALE);
    std::size_t width = 0;
    for (std::size_t position = 0; position < utf8.size();) {
        char32_t code = 0;
        // The loop ends only because NextUtf8 moves POSITION forward; "é" is two bytes, yet
        // wcwidth gives it one column.
        const int columns = NextUtf8(utf8, position, code) ? wcwidth(static_cast<wchar_t>(code)) : 1;
        // A character the tables do not know (or a byte of invalid UTF-8) counts one column.
        width += columns < 0 ? 1 : static_cast<std::size_t>(columns);
    }
    uselocale(previous);
    return width;
}

// Text columns: control characters would break the lines, so they show as blanks.
std::string Printable(std::string text) {
    // Only bytes below 0x20 (tab, CR, LF and the like) are replaced; bytes of 0x80 and above are
    // left, so multi-byte UTF-8 characters survive.
    std::replace_if(
        text.begin(), text.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x20; }, ' ');
    return text;
}

void WriteText(std::ostream& out, const std::vector<TDeviceRow>& rows) {
    // One LE row is enough to widen every line to eighteen columns; classic rows then show empty
    // cells there.
    const bool lowEnergy =
        std::any_of(rows.begin(), rows.end(), [](const TDeviceRow& row) { return row.LowEnergy; });
    const std::size_t columns = lowEnergy ? Headings.size() : ClassicColumns;
    std::vector<std::array<std::string, Headings.size()>> table;
    // The headings are the table's first line, so they count toward each column's width like any
    // device line.
    table.push_back({});
    std::copy(Headings.begin(), Headings.end(), table.back().begin());
    for (const TDeviceRow& row : rows) {
        // Cells are made printable before widths are measured, so the blanks that replace control
        // characters are counted.
        table.push_back(Cells(row, TimeText));
        for (std::string& cell : table.back())
            cell = Printable(std::move(cell));
    }
    std::array<std::size_t, Headings.size()> widths{};
    for (const auto& line : table) {
        for (std::size_t column = 0; column < columns; ++column)
            widths[column] = std::max(widths[column], Width(line[column]));
    }
    for (const auto& line : table) {
        std::string text;
        for (std::size_t column = 0; column < columns; ++column) {
            text += line[column];
            if (column + 1 < columns)
                text.append(widths[column] - Width(line[column]) + 2, ' ');
        }
        // Trailing blanks, such as those from empty last cells, are cut; a line of only blanks
        // becomes empty, since npos + 1 is 0.
        text.erase(text.find_last_not_of(' ') + 1);
        out << text << '\n';
    }
}

// RFC 4180: a field with a comma, quote or line break is quoted, its quotes doubled; lines end CR LF.
std::string CsvField(const std::string& field) {
    // A plain field is written as it is; otherwise each quote is doubled, so He said "hi" becomes
    // "He said ""hi""".
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (const char c : field) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + '"';
}

// Takes the C strings of Headings as well as the strings of Cells; every line, the heading line
// included, ends with CR LF.
template<class Cells>
void WriteCsvLine(std::ostream& out, const Cells& cells) {
    bool first = true;
    for (const auto& cell : cells) {
        out << (first ? "" : ",") << CsvField(cell);
        first = false;
    }
    out << "\r\n";
}

// The keys of a device seen over LE; a value that is not known is left out.
void AddLowEnergy(nlohmann::json& device, const TDeviceRow& row) {
    // One text per transport present, in AllTransports order, each made by TransportsText of a
    // one-transport set; the result is an empty array when none is present.
    nlohmann::json transports = nlohmann::json::array();
    for (const TTransport transport : AllTransports)
        if (row.Transports.Has(transport))
            transports.push_back(TransportsText({transport}));
    device["transports"] = transports;
    device["addressType"] = AddressTypeText(row.AddressType);
    if (row.RSSI != NoPowerLevel)
        device["rssi"] = row.RSSI;
    if (row.TxPower != NoPowerLevel)
        device["txPower"] = row.TxPower;
    // 0 stands for no appearance and leaves out both keys; appearanceName is added only when
    // AppearanceText has a name for the low 16 bits.
    if (row.Appearance != 0) {
        device["appearance"] = row.Appearance;
        if (const std::string name = AppearanceText(static_cast<std::uint16_t>(row.Appearance));
            !name.empty())
            device["appearanceName"] = name;
    }
    if (!row.Maker.empty())
        device["maker"] = row.Maker;
    nlohmann::json entries = nlohmann::json::array();
    for (const std::string& entry : row.ManufacturerData) {
        nlohmann::json item;
        const auto company = ManufacturerCompany(entry);
        if (company) {
            item["company"] = *company;
            if (const std::string name = CompanyName(*company); !name.empty())
                item["companyName"] = name;
        }
        // When a company was read from the entry, its first two bytes are left out of the hex
        // data.
        item["data"] = HexText(std::string_view(entry).substr(company ? 2 : 0));
        entries.push_back(item);
    }
    device["manufacturerData"] = entries;
    nlohmann::json uuids = nlohmann::json::array();
    for (const std::string& uuid : row.ServiceUUIDs) {
        nlohmann::json item{{"uuid", uuid}};
        if (const std::string name = AdvertisedServiceName(uuid); name != uuid)
            item["name"] = name;
        uuids.push_back(item);
    }
    device["serviceUUIDs"] = uuids;
}

void WriteJson(std::ostream& out, const std::vector<TDeviceRow>& rows) {
    nlohmann::json devices = nlohmann::json::array();
    for (const TDeviceRow& row : rows) {
        // Each time appears twice: as IsoTimeText and as the raw seconds, which are 0 for none.
        devices.push_back({{"name", row.Name},
                           {"address", row.Address},
                           {"type", row.Type},
                           {"class", row.Class},
                           {"firstSeen", IsoTimeText(row.FirstSeen)},
                           {"firstSeenSeconds", row.FirstSeen},
                           {"lastSeen", IsoTimeText(row.LastSeen)},
                           {"lastSeenSeconds", row.LastSeen},
                           {"seenCount", row.SeenCount},
                           {"location", row.Location},
                           {"flags", row.Flags},
                           {"services", row.Services}});
        // The twelve classic keys are always present; the Low Energy keys are added only for rows
        // seen over LE.
        if (row.LowEnergy)
            AddLowEnergy(devices.back(), row);
    }
    // The texts are UTF-8; should one not be, its faulty bytes show as U+FFFD rather than failing
    // the whole listing.
    out << devices.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

} // namespace

// The classic fields are always filled; the Low Energy fields keep their defaults (NoPowerLevel,
// atPublic, 0, empty) unless the device was seen over LE, which also sets LowEnergy.
TDeviceRow DeviceRowOf(TBTDevice& device) {
    TDeviceRow row;
    row.Name = device.Name;
    row.Address = device.Address;
    row.Type = DeviceTypeName(ShownDeviceType(device));
    row.Class = DeviceTypeText(device);
    row.FirstSeen = device.FirstSeen;
    row.LastSeen = device.LastSeen;
    row.SeenCount = device.SeenCount;
    row.Location = device.Location;
    row.Flags = DeviceFlagsText(device);
    row.Services = device.AdvertisedServices();
    if (device.SeenOverLE()) {
        row.LowEnergy = true;
        row.Transports = device.Transports;
        row.AddressType = device.AddressType;
        row.RSSI = device.RSSI;
        row.TxPower = device.TxPower;
        row.Appearance = device.Appearance;
        row.Maker = DeviceMaker(device);
        row.ManufacturerData = device.ManufacturerData;
        row.ServiceUUIDs = device.ServiceUUIDs;
    }
    return row;
}

std::vector<TDeviceRow> DeviceRows(TDeviceList& list) {
    // The lock is held for the whole loop, so Count and GetDevice agree throughout and each
    // DeviceRowOf call runs under the lock it needs.
    const TDeviceListLock guard(list);
    std::vector<TDeviceRow> rows;
    rows.reserve(static_cast<std::size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        rows.push_back(DeviceRowOf(list.GetDevice(i)));
    return rows;
}

// The switch has no default: a format value outside the three writes nothing.
void WriteDeviceTable(std::ostream& out, const std::vector<TDeviceRow>& rows, TTableFormat format) {
    switch (format) {
    case tfText:
        WriteText(out, rows);
        break;
    case tfCsv:
        // CSV writes the heading line and every row with all eighteen columns, and gives times as
        // IsoTimeText.
        WriteCsvLine(out, Headings);
        for (const TDeviceRow& row : rows)
            WriteCsvLine(out, Cells(row, IsoTimeText));
        break;
    case tfJson:
        WriteJson(out, rows);
        break;
    }
}

} // namespace orvelle
