// The session saver: the kept texts of devices and log lines, the hand-over of the newest state to the
// writing thread, and the processes' list of savers that readers wait for.
#include "inventory/SessionSaver.h"

#include "base/FileIO.h"
#include "inventory/SessionFile.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace orvelle {

namespace {

std::mutex SaversLock;
std::vector<TSessionSaver*> Savers;

std::shared_ptr<const std::string> Shared(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

} // namespace

// A device's text and the fields it was made from: the text is made again when any of them differs,
// so that a writer that changes a record without telling anyone still has its change saved.
struct TSessionSaver::TCachedDevice {
    std::uint64_t Ordinal = 0;
    std::string Name, Address, RawSDPStream, Location;
    TDeviceType Type = dtOther;
    std::int32_t MajorClass = 0, MinorClass = 0, FirstSeen = 0, LastSeen = 0, SeenCount = 0, Flags = 0;
    std::uint64_t RecordsGeneration = 0;
    std::size_t RecordCount = 0;
    TTransports Transports;
    TAddressType AddressType = atPublic;
    std::int32_t TxPower = 0, Appearance = 0;
    std::vector<std::string> ManufacturerData, ServiceUUIDs;
    std::shared_ptr<const std::string> Text;

    explicit TCachedDevice(const TBTDevice& device)
        : Ordinal(device.Ordinal()), Name(device.Name), Address(device.Address),
          RawSDPStream(device.RawSDPStream), Location(device.Location), Type(device.Type),
          MajorClass(device.MajorClass()), MinorClass(device.MinorClass()), FirstSeen(device.FirstSeen),
          LastSeen(device.LastSeen), SeenCount(device.SeenCount), Flags(device.Flags),
          RecordsGeneration(device.RawSDPRecords.Generation()), RecordCount(device.RawSDPRecords.size()),
          Transports(device.Transports), AddressType(device.AddressType), TxPower(device.TxPower),
          Appearance(device.Appearance), ManufacturerData(device.ManufacturerData),
          ServiceUUIDs(device.ServiceUUIDs), Text(Shared(DeviceItemText(device))) {}

    bool Describes(const TBTDevice& device) const {
        return Ordinal == device.Ordinal() && LastSeen == device.LastSeen && SeenCount == device.SeenCount &&
               FirstSeen == device.FirstSeen && Type == device.Type && MajorClass == device.MajorClass() &&
               MinorClass == device.MinorClass() && Flags == device.Flags &&
               RecordsGeneration == device.RawSDPRecords.Generation() &&
               RecordCount == device.RawSDPRecords.size() && Transports == device.Transports &&
               AddressType == device.AddressType && TxPower == device.TxPower &&
               Appearance == device.Appearance && Name == device.Name && Address == device.Address &&
               Location == device.Location && RawSDPStream == device.RawSDPStream &&
               ManufacturerData == device.ManufacturerData && ServiceUUIDs == device.ServiceUUIDs;
    }
};

TSessionSaver::TSessionSaver(std::function<void(const std::string&)> failed)
    : FFailed(std::move(failed)), FThread([this](std::stop_token stop) { Run(std::move(stop)); }) {
    const std::lock_guard lock(SaversLock);
    Savers.push_back(this);
}

TSessionSaver::~TSessionSaver() {
    {
        const std::lock_guard lock(SaversLock);
        std::erase(Savers, this);
    }
    FThread.request_stop();
    FThread.join();
}

void TSessionSaver::WaitForAll() {
    const std::lock_guard lock(SaversLock);
    for (TSessionSaver* saver : Savers)
        saver->Wait();
}

void TSessionSaver::TakeDevices(TDeviceList& list, const std::vector<std::uint64_t>* named) {
    const auto byOrdinal = [](const TCachedDevice& kept, std::uint64_t ordinal) {
        return kept.Ordinal < ordinal;
    };
    if (named != nullptr) {
        for (const std::uint64_t ordinal : *named) {
            const TBTDevice* device = list.DeviceByOrdinal(ordinal);
            const auto kept = std::lower_bound(FDevices.begin(), FDevices.end(), ordinal, byOrdinal);
            const bool known = kept != FDevices.end() && kept->Ordinal == ordinal;
            const auto index = static_cast<std::size_t>(kept - FDevices.begin());
            if (device == nullptr) {
                if (known) {
                    FDevices.erase(kept);
                    FDeviceBlocks.Moved(index);
                }
            } else if (!known) {
                FDevices.emplace(kept, *device);
                FDeviceBlocks.Moved(index);
            } else if (!kept->Describes(*device)) {
                *kept = TCachedDevice(*device);
                FDeviceBlocks.Replaced(index);
            }
        }
        return;
    }
    // Both the list and the kept texts are in the order of the records' ordinals, so the kept texts
    // are brought up to the list in place: no list of every record is made again at each save, and
    // only the blocks from the first text that moved on, and those of replaced texts, are made again.
    FDevices.reserve(static_cast<std::size_t>(list.Count()));
    std::size_t kept = 0;
    std::size_t taken = 0;
    for (int i = 0; i < list.Count(); ++i, ++taken) {
        const TBTDevice& device = list.GetDevice(i);
        // The kept texts of deleted records are passed over, and later overwritten or dropped.
        while (kept < FDevices.size() && FDevices[kept].Ordinal < device.Ordinal())
            ++kept;
        if (kept < FDevices.size() && FDevices[kept].Ordinal == device.Ordinal()) {
            if (taken != kept) {
                FDevices[taken] = std::move(FDevices[kept]);
                FDeviceBlocks.Moved(taken);
            }
            ++kept;
            if (!FDevices[taken].Describes(device)) {
                FDevices[taken] = TCachedDevice(device);
                FDeviceBlocks.Replaced(taken);
            }
        } else if (taken < kept) {
            FDevices[taken] = TCachedDevice(device);
            FDeviceBlocks.Moved(taken);
        } else {
            FDevices.emplace(FDevices.begin() + static_cast<std::ptrdiff_t>(taken), device);
            FDeviceBlocks.Moved(taken);
            ++kept;
        }
    }
    FDevices.erase(FDevices.begin() + static_cast<std::ptrdiff_t>(taken), FDevices.end());
}

TSessionSaver::TPieces TSessionSaver::Take(TSessionState& state, bool everything) {
    if (&state != FState) {
        FDevices.clear();
        FLines.clear();
        FDeviceBlocks.Moved(0);
        FLineBlocks.Moved(0);
        FState = &state;
        everything = true;
    }
    everything = FEverything.exchange(false) || everything;
    TPieces pieces;
    {
        TDeviceList& list = state.DeviceList();
        const TDeviceListLock guard(list);
        pieces.Frame = ComponentFrame(state);
        std::vector<std::uint64_t> named;
        const bool journal = !everything && list.ChangedSince(FStamp, [&named](std::uint64_t ordinal) {
            named.push_back(ordinal);
        });
        FStamp = list.Stamp();
        std::sort(named.begin(), named.end());
        named.erase(std::unique(named.begin(), named.end()), named.end());
        TakeDevices(list, journal ? &named : nullptr);
    }
    // The log changes at its top, so the texts are kept from its oldest line on. A line that still
    // owns the characters its text was made from is taken as unchanged, unless every line is looked at.
    const std::size_t count = state.Log.size();
    for (std::size_t k = 0; k < count; ++k) {
        const std::string& line = state.Log[count - 1 - k];
        if (k < FLines.size() &&
            ((!everything && FLines[k].Bytes == line.data() && FLines[k].Line.size() == line.size()) ||
             FLines[k].Line == line)) {
            FLines[k].Bytes = line.data();
            continue;
        }
        TCachedLine kept{line, line.data(), Shared(LogLineText(line))};
        if (k == FLines.size()) {
            FLines.push_back(std::move(kept));
        } else {
            FLines[k] = std::move(kept);
            FLineBlocks.Replaced(k);
        }
    }
    FLines.resize(count);

    FDeviceBlocks.Take(
        FDevices.size(),
        [this](std::size_t index) -> const TTextBlocks::TText& { return FDevices[index].Text; },
        pieces.Devices);
    FLineBlocks.Take(
        count, [this](std::size_t k) -> const TTextBlocks::TText& { return FLines[k].Text; }, pieces.Lines);
    return pieces;
}

void TSessionSaver::Save(TSessionState& state, const std::string& path) {
    TWrite write{path, Take(state, false)};
    {
        const std::lock_guard lock(FMutex);
        FWaiting = std::move(write);
    }
    FWake.notify_all();
}

void TSessionSaver::SaveNow(TSessionState& state, const std::string& path) {
    {
        // A waiting write would carry an older state than this one: it is dropped.
        std::unique_lock lock(FMutex);
        FWaiting.reset();
        FWake.wait(lock, [this] { return !FWriting; });
    }
    Write({path, Take(state, true)});
}

void TSessionSaver::Wait() {
    std::unique_lock lock(FMutex);
    FWake.wait(lock, [this] { return !FWaiting && !FWriting; });
}

void TSessionSaver::Run(std::stop_token stop) {
    std::unique_lock lock(FMutex);
    for (;;) {
        FWake.wait(lock, stop, [this] { return FWaiting.has_value(); });
        if (!FWaiting)
            return;
        std::optional<TWrite> write = std::move(FWaiting);
        FWaiting.reset();
        FWriting = true;
        lock.unlock();
        try {
            Write(*write);
        } catch (const std::exception& failure) {
            if (FFailed)
                FFailed(failure.what());
        }
        // The texts that only this write still held are let go before it is reported done, so that
        // whoever waits for it finds their memory given back.
        write.reset();
        lock.lock();
        FWriting = false;
        FWake.notify_all();
    }
}

void TSessionSaver::Write(const TWrite& write) {
    // The kept texts go to the file many at a time, without being copied together (but for runs of
    // short ones, such as log lines).
    const TPieces& kept = write.Pieces;
    std::vector<std::string_view> pieces;
    pieces.emplace_back(kept.Frame[0]);
    for (const auto& block : kept.Devices)
        for (const auto& text : *block)
            pieces.emplace_back(*text);
    pieces.emplace_back(kept.Frame[1]);
    for (auto block = kept.Lines.rbegin(); block != kept.Lines.rend(); ++block)
        for (auto text = (*block)->rbegin(); text != (*block)->rend(); ++text)
            pieces.emplace_back(**text);
    pieces.emplace_back(kept.Frame[2]);
    ReplaceFileWithPieces(write.Path, pieces);
}

} // namespace orvelle
