// The writer of the session file's text: one fixed layout for a given state, built in one buffer.
#include "base/CodePage.h"
#include "inventory/SessionFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <type_traits>

namespace orvelle {

namespace {

// A string line carries at most this many UTF-16 units.
constexpr std::size_t UnitsPerLine = 64;

// Size of the pieces handed to a sink: large enough for few writes, small enough to stay in cache.
constexpr std::size_t PieceSize = std::size_t{1} << 20;

class TTextWriter {
public:
    // Without a sink the whole text stays in OUTPUT; with one, OUTPUT is handed over and emptied
    // whenever it holds a piece's worth at a point where Flush is called. LEVEL is the starting depth
    // of indentation.
    TTextWriter(std::string& output, const TByteSink* sink, int level = 0)
        : FOutput(output), FSink(sink), FLevel(level) {}

    void Flush(std::size_t atLeast = PieceSize) {
        if (FSink != nullptr && FOutput.size() >= atLeast && !FOutput.empty()) {
            (*FSink)(FOutput);
            FOutput.clear();
        }
    }

    void Raw(std::string_view text) { FOutput += text; }
    void Indent() { FOutput.append(static_cast<std::size_t>(FLevel) * 2, ' '); }
    void LineEnd() { FOutput += "\r\n"; }
    void LineBreak() {
        LineEnd();
        Indent();
    }
    void Deeper() { ++FLevel; }
    void Shallower() { --FLevel; }

    void Integer(std::int32_t value) {
        char digits[16];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        FOutput.append(digits, result.ptr);
    }

    // The escaped and wrapped form of a string: quoted runs of plain characters, "#code" for every
    // other UTF-16 unit, a new line after each 64 units. A text (UTF-8) is written as its UTF-16
    // units; a byte text byte by byte, each byte's unit that of the code-page table.
    void Text(std::string_view text);
    void Bytes(std::string_view bytes);
    using TStringWrite = void (TTextWriter::*)(std::string_view);

    // "Name = " at the current indent, VALUE written by the caller, then the line end.
    template<class Write>
    void Property(std::string_view name, Write&& value) {
        Indent();
        FOutput += name;
        FOutput += " = ";
        value();
        LineEnd();
    }

    void TextList(const std::vector<std::string>& entries) { StringList(entries, &TTextWriter::Text); }
    void BytesList(const std::vector<std::string>& entries) { StringList(entries, &TTextWriter::Bytes); }
    // One entry of a string list: a new line, then the string as WRITE writes it.
    void ListEntry(std::string_view entry, TStringWrite write) {
        LineBreak();
        (this->*write)(entry);
    }

    // Marks the current end of the text (without a sink only): where the kept texts of devices and
    // log lines go.
    void Cut() { FCuts.push_back(FOutput.size()); }
    const std::vector<std::size_t>& Cuts() const { return FCuts; }

private:
    template<class TUnit>
    void Units(std::basic_string_view<TUnit> units);
    void StringList(const std::vector<std::string>& entries, TStringWrite write);

    std::string& FOutput;
    const TByteSink* FSink;
    int FLevel;
    std::vector<std::size_t> FCuts;
};

// Plain: printable ASCII except the apostrophe.
constexpr bool IsPlain(std::uint32_t unit) {
    return unit >= 0x20 && unit <= 0x7F && unit != '\'';
}

// "#code" of every byte of a byte text, made once: the code page's Unicode code in decimal, at most
// five characters. Bytes below 0x80 are their own code, so ASCII texts are written through it too.
// Eight bytes a slot, so that an escape is copied as one word and the cursor advanced by its length.
struct TEscape {
    char Text[7];
    unsigned char Length;
};

const std::array<TEscape, 256> Escapes = [] {
    std::array<TEscape, 256> escapes{};
    for (std::size_t byte = 0; byte < escapes.size(); ++byte) {
        TEscape& escape = escapes[byte];
        escape.Text[0] = '#';
        const auto result =
            std::to_chars(escape.Text + 1, escape.Text + sizeof escape.Text,
                          static_cast<unsigned>(CodePageToUnicode(static_cast<unsigned char>(byte))));
        escape.Length = static_cast<unsigned char>(result.ptr - escape.Text);
    }
    return escapes;
}();

// The escape of a byte (through the table) or of a UTF-16 unit (its value, at most five digits).
char* WriteEscape(char* out, char byte) {
    const TEscape& escape = Escapes[static_cast<unsigned char>(byte)];
    std::memcpy(out, escape.Text, sizeof escape.Text);
    return out + escape.Length;
}

char* WriteEscape(char* out, char16_t unit) {
    *out++ = '#';
    return std::to_chars(out, out + 5, static_cast<unsigned>(unit)).ptr;
}

void TTextWriter::Text(std::string_view text) {
    // Most texts are ASCII, whose bytes are their own UTF-16 units.
    if (std::none_of(text.begin(), text.end(), [](char byte) { return (byte & 0x80) != 0; })) {
        Units(text);
    } else {
        const std::u16string units = Utf8ToUtf16(text);
        Units(std::u16string_view(units));
    }
}

void TTextWriter::Bytes(std::string_view bytes) {
    Units(bytes);
}

template<class TUnit>
void TTextWriter::Units(std::basic_string_view<TUnit> text) {
    const std::size_t length = text.size();
    if (length == 0) {
        FOutput += "''";
        return;
    }
    Deeper();
    // Written through a pointer into room made beforehand: at most five characters a byte's escape
    // and six a unit's, a continuation (" +", line end, indent) for each line, and the slack of one
    // escape slot.
    constexpr std::size_t EscapeLength = sizeof(TUnit) == 1 ? 5 : 6;
    const std::size_t indent = static_cast<std::size_t>(FLevel) * 2;
    const std::size_t used = FOutput.size();
    FOutput.resize(used + EscapeLength * length + (length / UnitsPerLine + 2) * (4 + indent) +
                   sizeof(TEscape));
    char* out = FOutput.data() + used;
    const auto lineBreak = [&out, indent] {
        *out++ = '\r';
        *out++ = '\n';
        out = std::fill_n(out, indent, ' ');
    };
    if (length > UnitsPerLine)
        lineBreak();
    std::size_t position = 0;
    std::size_t lineStart = 0;
    while (position < length) {
        if (IsPlain(static_cast<std::make_unsigned_t<TUnit>>(text[position]))) {
            const std::size_t limit = std::min(length, lineStart + UnitsPerLine);
            std::size_t end = position + 1;
            while (end < limit && IsPlain(static_cast<std::make_unsigned_t<TUnit>>(text[end])))
                ++end;
            *out++ = '\'';
            // Plain units are ASCII: each is its own character.
            out = std::copy(text.data() + position, text.data() + end, out);
            *out++ = '\'';
            position = end;
        } else {
            out = WriteEscape(out, text[position]);
            ++position;
        }
        if (position - lineStart >= UnitsPerLine && position < length) {
            *out++ = ' ';
            *out++ = '+';
            lineBreak();
            lineStart = position;
        }
    }
    FOutput.resize(static_cast<std::size_t>(out - FOutput.data()));
    Shallower();
}

void TTextWriter::StringList(const std::vector<std::string>& entries, TStringWrite write) {
    FOutput += '(';
    Deeper();
    for (const std::string& entry : entries) {
        ListEntry(entry, write);
        Flush();
    }
    Shallower();
    FOutput += ')';
}

// The properties that Low Energy adds, each left out at its construction value.
void WriteLowEnergy(TTextWriter& writer, const TBTDevice& device) {
    writer.Property("Transports", [&] {
        writer.Raw("[");
        const char* separator = "";
        for (TTransport transport : AllTransports) {
            if (device.Transports.Has(transport)) {
                writer.Raw(separator);
                writer.Raw(TransportName(transport));
                separator = ", ";
            }
        }
        writer.Raw("]");
    });
    if (device.AddressType != atPublic)
        writer.Property("AddressType", [&] { writer.Raw(AddressTypeName(device.AddressType)); });
    if (device.TxPower != NoPowerLevel)
        writer.Property("TxPower", [&] { writer.Integer(device.TxPower); });
    if (device.Appearance != 0)
        writer.Property("Appearance", [&] { writer.Integer(device.Appearance); });
    if (!device.ManufacturerData.empty())
        writer.Property("ManufacturerData.Strings", [&] { writer.BytesList(device.ManufacturerData); });
    if (!device.ServiceUUIDs.empty())
        writer.Property("ServiceUUIDs.Strings", [&] { writer.TextList(device.ServiceUUIDs); });
}

void WriteDevice(TTextWriter& writer, const TBTDevice& device) {
    const auto text = [&writer](std::string_view name, const std::string& value) {
        if (!value.empty())
            writer.Property(name, [&] { writer.Text(value); });
    };
    const auto number = [&writer](std::string_view name, std::int32_t value) {
        if (value != 0)
            writer.Property(name, [&] { writer.Integer(value); });
    };
    text("Name", device.Name);
    text("Address", device.Address);
    if (device.Type != dtOther)
        writer.Property("Type", [&] { writer.Raw(DeviceTypeName(device.Type)); });
    number("MajorClass", device.MajorClass());
    number("MinorClass", device.MinorClass());
    number("FirstSeen", device.FirstSeen);
    number("LastSeen", device.LastSeen);
    number("SeenCount", device.SeenCount);
    number("Flags", device.Flags);
    if (!device.RawSDPStream.empty())
        writer.Property("RawSDPStream", [&] { writer.Bytes(device.RawSDPStream); });
    if (!device.RawSDPRecords.empty())
        writer.Property("RawSDPRecords.Strings", [&] { writer.BytesList(device.RawSDPRecords.Items()); });
    text("Location", device.Location);
    if (device.SeenOverLE())
        WriteLowEnergy(writer, device);
}

void WriteDeviceItem(TTextWriter& writer, const TBTDevice& device) {
    // Devices with a private address are gone once they stop advertising: never stored.
    if (IsPrivateAddress(device.AddressType))
        return;
    writer.LineBreak();
    writer.Raw("item");
    writer.LineEnd();
    writer.Deeper();
    WriteDevice(writer, device);
    writer.Shallower();
    writer.Indent();
    writer.Raw("end");
}

// With FRAME, the items are left out and their place is marked.
void WriteDeviceList(TTextWriter& writer, const TDeviceList& list, bool frame) {
    writer.Raw("<");
    writer.Deeper();
    if (frame)
        writer.Cut();
    for (int i = 0; !frame && i < list.Count(); ++i) {
        WriteDeviceItem(writer, list.GetDevice(i));
        writer.Flush();
    }
    writer.Raw(">");
    writer.Shallower();
}

// The depth of the device items and of the log's lines.
constexpr int ItemLevel = 2;

// Room for the whole text, so that the buffer is never copied while it grows: an escape takes up to
// five characters a byte (six for a unit of a text, which takes at least two bytes of UTF-8). Pages of the
// room that stay unused are never touched.
std::size_t EstimatedSize(const TSessionState& state) {
    std::size_t size = 4096;
    const auto add = [&size](const std::string& text) { size += 5 * text.size() + 64; };
    std::for_each(state.Log.begin(), state.Log.end(), add);
    std::for_each(state.LocationList.begin(), state.LocationList.end(), add);
    const TDeviceList& list = state.DeviceList();
    for (int i = 0; i < list.Count(); ++i) {
        const TBTDevice& device = list.GetDevice(i);
        size += 512;
        add(device.Name);
        add(device.Address);
        add(device.Location);
        add(device.RawSDPStream);
        std::for_each(device.RawSDPRecords.begin(), device.RawSDPRecords.end(), add);
        std::for_each(device.ManufacturerData.begin(), device.ManufacturerData.end(), add);
        std::for_each(device.ServiceUUIDs.begin(), device.ServiceUUIDs.end(), add);
    }
    return size;
}

} // namespace

namespace {

// With FRAME, the device items and the log's lines are left out and their places are marked.
void WriteState(TTextWriter& writer, const TSessionState& state, bool frame) {
    writer.Raw("object ");
    if (!state.Name.empty()) {
        writer.Raw(state.Name);
        writer.Raw(": ");
    }
    writer.Raw("TSessionState");
    writer.LineEnd();
    writer.Deeper();
    writer.Property("DeviceList", [&] { WriteDeviceList(writer, state.DeviceList(), frame); });
    if (!state.LocationList.empty())
        writer.Property("LocationList.Strings", [&] { writer.TextList(state.LocationList); });
    if (!state.Location().empty())
        writer.Property("Location", [&] { writer.Text(state.Location()); });
    if (!state.Log.empty() && frame) {
        writer.Property("Log.Strings", [&] {
            writer.Raw("(");
            writer.Cut();
            writer.Raw(")");
        });
    } else if (!state.Log.empty()) {
        writer.Property("Log.Strings", [&] { writer.TextList(state.Log); });
    }
    if (state.HideInactive)
        writer.Property("HideInactive", [&] { writer.Raw("True"); });
    if (!state.FoundSound.empty())
        writer.Property("FoundSound", [&] { writer.Text(state.FoundSound); });
    writer.Shallower();
    writer.Raw("end");
    writer.LineEnd();
    writer.Flush(0);
}

} // namespace

std::string ComponentToText(const TSessionState& state) {
    std::string output;
    output.reserve(EstimatedSize(state));
    TTextWriter writer(output, nullptr);
    WriteState(writer, state, false);
    return output;
}

std::array<std::string, 3> ComponentFrame(const TSessionState& state) {
    std::string output;
    TTextWriter writer(output, nullptr);
    WriteState(writer, state, true);
    const std::size_t items = writer.Cuts().front();
    const std::size_t lines = writer.Cuts().size() > 1 ? writer.Cuts()[1] : output.size();
    return {output.substr(0, items), output.substr(items, lines - items), output.substr(lines)};
}

std::string DeviceItemText(const TBTDevice& device) {
    std::string output;
    TTextWriter writer(output, nullptr, ItemLevel);
    WriteDeviceItem(writer, device);
    return output;
}

std::string LogLineText(std::string_view line) {
    std::string output;
    TTextWriter writer(output, nullptr, ItemLevel);
    writer.ListEntry(line, &TTextWriter::Text);
    return output;
}

void WriteComponent(const TSessionState& state, const TByteSink& sink) {
    std::string piece;
    piece.reserve(2 * PieceSize);
    TTextWriter writer(piece, &sink);
    WriteState(writer, state, false);
}

} // namespace orvelle
