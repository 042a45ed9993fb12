// The device list: its re-entrant lock with the lock trace, the address index and the records.
#include "inventory/DeviceList.h"

#include "base/Trace.h"

#include <algorithm>
#include <utility>

namespace orvelle {

void TDeviceList::LockList() {
    ORVELLE_TRACE(210, "TDeviceList::LockList", 197, "TDeviceList::LockList");
    FLock.lock();
}

void TDeviceList::UnlockList() {
    FLock.unlock();
    ORVELLE_TRACE(210, "TDeviceList::UnlockList", 205, "TDeviceList::UnlockList");
}

// Indexes the records appended since the last look-up, and those whose Address was still empty when
// they were indexed and has been set since. A position already in the index is smaller than any
// caught-up one except an earlier unaddressed record's, hence the minimum.
void TDeviceList::CatchUpIndex() const {
    const auto learn = [this](int position) {
        const std::string& address = FDevices[static_cast<std::size_t>(position)]->Address;
        if (address.empty())
            return false;
        auto [entry, inserted] = FIndex.try_emplace(address, position);
        if (!inserted)
            entry->second = std::min(entry->second, position);
        return true;
    };
    std::erase_if(FUnaddressed, learn);
    for (; FIndexed < Count(); ++FIndexed) {
        if (!learn(FIndexed))
            FUnaddressed.push_back(FIndexed);
    }
}

TBTDevice* TDeviceList::FindDevice(std::string_view address) {
    return const_cast<TBTDevice*>(std::as_const(*this).FindDevice(address));
}

const TBTDevice* TDeviceList::FindDevice(std::string_view address) const {
    CatchUpIndex();
    if (address.empty()) {
        // Only records without an address match; FUnaddressed is in ascending order of position.
        return FUnaddressed.empty() ? nullptr
                                    : FDevices[static_cast<std::size_t>(FUnaddressed.front())].get();
    }
    const auto entry = FIndex.find(address);
    if (entry == FIndex.end())
        return nullptr;
    TBTDevice* device = FDevices[static_cast<std::size_t>(entry->second)].get();
    // A record whose address was changed after indexing breaks the index's premise: rebuild it.
    return device->Address == address ? device : Rebuilt(address);
}

void TDeviceList::ResetIndex() const {
    FIndex.clear();
    FUnaddressed.clear();
    FIndexed = 0;
}

TBTDevice* TDeviceList::Rebuilt(std::string_view address) const {
    ResetIndex();
    CatchUpIndex();
    const auto entry = FIndex.find(address);
    return entry == FIndex.end() ? nullptr : FDevices[static_cast<std::size_t>(entry->second)].get();
}

TBTDevice& TDeviceList::AddDevice() {
    FDevices.push_back(std::make_unique<TBTDevice>());
    FDevices.back()->FOrdinal = ++FLastOrdinal;
    Journal(FLastOrdinal);
    return *FDevices.back();
}

TBTDevice& TDeviceList::AddDevice(std::string address) {
    TBTDevice& device = AddDevice();
    device.Address = std::move(address);
    return device;
}

void TDeviceList::Delete(int index) {
    Journal(FDevices[static_cast<std::size_t>(index)]->Ordinal());
    FDevices.erase(FDevices.begin() + index);
    // Positions after the gap and the first-of-duplicates choice change: rebuild at the next look-up.
    ResetIndex();
}

void TDeviceList::Clear() {
    FDevices.clear();
    ResetIndex();
    // Readers look at every record instead of replaying one deletion per record.
    FJournal.clear();
    ++FStamp;
}

void TDeviceList::Journal(std::uint64_t ordinal) {
    // Once the journal is longer than the list, reading the whole list is the cheaper catch-up; the
    // floor keeps a small list from dropping it at every other change.
    if (FJournal.size() >= std::max<std::size_t>(4096, 2 * FDevices.size()))
        FJournal.clear();
    FJournal.push_back(ordinal);
    ++FStamp;
}

void TDeviceList::DeviceChanged(const TBTDevice& device) {
    Journal(device.Ordinal());
}

bool TDeviceList::ChangedSince(std::uint64_t stamp, const std::function<void(std::uint64_t)>& visit) const {
    if (stamp > FStamp || FStamp - stamp > FJournal.size())
        return false;
    for (auto entry = FJournal.end() - static_cast<std::ptrdiff_t>(FStamp - stamp); entry != FJournal.end();
         ++entry)
        visit(*entry);
    return true;
}

TBTDevice* TDeviceList::DeviceByOrdinal(std::uint64_t ordinal) {
    // Records keep the order of their addition, so their ordinals ascend.
    const auto found = std::lower_bound(FDevices.begin(), FDevices.end(), ordinal,
                                        [](const std::unique_ptr<TBTDevice>& device, std::uint64_t value) {
                                            return device->Ordinal() < value;
                                        });
    return found != FDevices.end() && (*found)->Ordinal() == ordinal ? found->get() : nullptr;
}

void TDeviceList::NotifyChanged() {
    if (FChangeCallback)
        FChangeCallback();
}

void TDeviceList::SetChangeCallback(std::function<void()> callback) {
    const TDeviceListLock guard(*this);
    FChangeCallback = std::move(callback);
}

} // namespace orvelle
