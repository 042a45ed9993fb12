// The simulated radio's lookups and radio operations over its scenario.
#include "bluetooth/simulated/SimulatedRadio.h"

#include "base/CodePage.h"
#include "base/LastError.h"
#include "base/Utils.h"
#include "bluetooth/simulated/PrivateAddress.h"

#include <algorithm>
#include <thread>

namespace orvelle {

namespace {

// A device name as the platform reports it: ending at a NUL as a C text does.
std::string ReportedName(const std::string& name) {
    // The name is cut at its first NUL: "Ab\0c" reports "Ab", and a name without NUL is kept
    // whole.
    return name.substr(0, name.find('\0'));
}

// The transports of DEVICE that FILTER lets through.
TTransports HeardTransports(const TScenarioDevice& device, TTransportFilter filter) {
    // tfAuto lets every transport through, tfLE only Low Energy, and any other filter only the
    // transports other than Low Energy. For example, a dual-mode device under tfLE is heard on le
    // alone, and a classic device under tfLE is not heard at all.
    const TTransports transports = device.AnsweringTransports();
    TTransports heard;
    for (const TTransport transport : AllTransports)
        if (transports.Has(transport) && (filter == tfAuto || (filter == tfLE) == (transport == ltLE)))
            heard.Include(transport);
    return heard;
}

// What the radio reports of DEVICE over TRANSPORTS in the inquiry numbered PASS, begun at T: the class
// only over BR/EDR, the advertisement's data only over Low Energy.
TInquiryResult ResultOf(const TScenarioDevice& device, TTransports transports, std::size_t pass,
                        std::int64_t t) {
    // RSSI levels are used in turn by pass number: with [-40, -60], pass 3 takes index 1, -60. An
    // empty list leaves the result's default. The address is the one PrivateAddressAt gives for
    // the pass's start time T.
    TInquiryResult result;
    result.Name = ReportedName(device.Name);
    result.RemoteAddress = TSocketAddress{PrivateAddressAt(device, t)};
    result.RemoteAddressLength = BluetoothAddressLength;
    result.Transports = transports;
    if (!device.RSSI.empty())
        result.RSSI = device.RSSI[pass % device.RSSI.size()];
    if (transports.Has(ltBREDR))
        result.ClassOfDevice = device.ClassOfDevice;
    if (transports.Has(ltLE)) {
        result.AddressType = device.AddressType;
        result.TxPower = device.TxPower;
        result.Appearance = device.Appearance;
        result.ManufacturerData = device.ManufacturerData;
        result.ServiceUUIDs = device.ServiceUUIDs;
    }
    return result;
}

void Sleep(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

} // namespace

// Without SLEEP the inquiry waits in real time. All scenario times are measured from FOpenedAt.
TSimulatedRadio::TSimulatedRadio(TScenario scenario, TTransportFilter filter, TSleep sleep)
    : FScenario(std::move(scenario)), FFilter(filter), FSleep(sleep ? std::move(sleep) : TSleep(Sleep)),
      FOpenedAt(Now()) {}

// The time T against which in-range spans and faults are matched.
std::int64_t TSimulatedRadio::Elapsed() const {
    return std::int64_t(Now()) - FOpenedAt;
}

// Sets the last error and returns false, so a failing call can be written as return Fail(...).
bool TSimulatedRadio::Fail(std::uint32_t error) {
    SetLastError(error);
    return false;
}

bool TSimulatedRadio::Faulted(TFaultOperation operation, std::uint64_t address) const {
    return FaultedAt(operation, Elapsed(), address);
}

// Faults are checked in scenario order, and the first one matching the operation, the time and, if
// it has one, the address wins. Its error becomes the last error.
bool TSimulatedRadio::FaultedAt(TFaultOperation operation, std::int64_t t, std::uint64_t address) const {
    for (const TScenarioFault& fault : FScenario.Faults)
        if (fault.Operation == operation && fault.When.Holds(t) &&
            (!fault.Address || *fault.Address == address)) {
            SetLastError(fault.Error);
            return true;
        }
    return false;
}

bool TSimulatedRadio::InquiryBegin(TLookupHandle& handle) {
    // Who is in range, and whether the begin fails, is decided by the time the pass starts.
    const std::int64_t t = Elapsed();
    // The inquiry takes its time outside the lock, as a radio's would, so radio reads go on meanwhile.
    if (FScenario.InquiryMillis > 0)
        FSleep(std::chrono::milliseconds(FScenario.InquiryMillis));
    // The passes counter, the handle counter and the maps are only touched under the lock.
    std::lock_guard lock(FMutex);
    if (FaultedAt(foInquiryBegin, t))
        return false;
    // The pass number grows after the fault check, so a pass that finds nobody still counts for
    // RSSI cycling.
    const std::size_t pass = FPasses++;
    TInquiry inquiry;
    for (const TScenarioDevice& device : FScenario.Devices) {
        const TTransports heard = HeardTransports(device, FFilter);
        if (!heard.Empty() && std::any_of(device.InRange.begin(), device.InRange.end(),
                                          [t](const TTimeSpan& span) { return span.Holds(t); }))
            inquiry.Results.push_back(ResultOf(device, heard, pass, t));
    }
    // When nobody is heard in range, the call fails and no handle is made.
    if (inquiry.Results.empty())
        return Fail(leServiceNotFound);
    // One counter serves inquiries, service searches, radio searches and radios, so handles of
    // different kinds never coincide.
    handle = ++FLastHandle;
    FInquiries.emplace(handle, std::move(inquiry));
    return true;
}

// An unknown handle is rejected before any fault is checked; a faulted call leaves the position
// unchanged.
bool TSimulatedRadio::InquiryNext(TLookupHandle handle, std::size_t bufferLength, TInquiryResult& result) {
    std::lock_guard lock(FMutex);
    const auto inquiry = FInquiries.find(handle);
    if (inquiry == FInquiries.end())
        return Fail(leInvalidParameter);
    if (Faulted(foInquiryNext))
        return false;
    TInquiry& state = inquiry->second;
    if (state.Next == state.Results.size())
        return Fail(leNoMoreResults);
    // A result that does not fit stays next, as with a platform that lets the caller retry.
    if (InquiryResultSize(state.Results[state.Next]) > bufferLength)
        return Fail(leInsufficientBuffer);
    // The position advances only when a result is returned.
    result = state.Results[state.Next++];
    return true;
}

// Erasing an unknown handle does nothing.
void TSimulatedRadio::InquiryEnd(TLookupHandle handle) {
    std::lock_guard lock(FMutex);
    FInquiries.erase(handle);
}

// A fault is checked against the parsed address before any device lookup, so an address-scoped
// fault fires even for an address no device has. A device is then matched by its current private
// address, so a rotating device answers only the address it advertises now.
bool TSimulatedRadio::ServiceBegin(const std::string& address, TLookupHandle& handle) {
    std::lock_guard lock(FMutex);
    const auto parsed = ParseAddressText(address);
    if (!parsed)
        return Fail(leInvalidParameter);
    if (Faulted(foSdpBegin, *parsed))
        return false;
    const std::int64_t t = Elapsed();
    const auto device = std::find_if(
        FScenario.Devices.begin(), FScenario.Devices.end(),
        [&](const TScenarioDevice& candidate) { return PrivateAddressAt(candidate, t) == *parsed; });
    // A device the scenario does not know never answers the connection.
    if (device == FScenario.Devices.end())
        return Fail(leTimedOut);
    // A Low Energy only device has no service records to serve.
    if (!device->Records || !device->AnsweringTransports().Has(ltBREDR))
        return Fail(leServiceNotFound);
    handle = ++FLastHandle;
    // The parsed address is kept so that ServiceNext can limit SDP faults to this device.
    FServiceSearches.emplace(handle, TServiceSearch{*parsed, *device->Records, 0});
    return true;
}

// The next result is built and measured before Next advances, so one that does not fit stays next,
// as in InquiryNext.
bool TSimulatedRadio::ServiceNext(TLookupHandle handle, std::size_t bufferLength, TServiceResult& result) {
    std::lock_guard lock(FMutex);
    const auto search = FServiceSearches.find(handle);
    if (search == FServiceSearches.end())
        return Fail(leInvalidParameter);
    TServiceSearch& state = search->second;
    if (Faulted(foSdpNext, state.Address))
        return false;
    if (state.Next == state.Records.size())
        return Fail(leNoMoreResults);
    TServiceResult next{state.Records[state.Next]};
    if (ServiceResultSize(next) > bufferLength)
        return Fail(leInsufficientBuffer);
    ++state.Next;
    result = std::move(next);
    return true;
}

void TSimulatedRadio::ServiceEnd(TLookupHandle handle) {
    std::lock_guard lock(FMutex);
    FServiceSearches.erase(handle);
}

// Needs the lock held by its callers. It maps a new handle to the radio's index in the scenario;
// each handle stays open until CloseRadio.
TRadioHandle TSimulatedRadio::OpenRadio(std::size_t index) {
    const TRadioHandle radio = ++FLastHandle;
    FRadios.emplace(radio, index);
    return radio;
}

// The search starts at index 1 because radio 0 is opened here.
bool TSimulatedRadio::FindFirstRadio(TRadioFindHandle& find, TRadioHandle& radio) {
    std::lock_guard lock(FMutex);
    if (FScenario.Radios.empty())
        return Fail(leNoMoreItems);
    find = ++FLastHandle;
    FRadioSearches.emplace(find, 1);
    radio = OpenRadio(0);
    return true;
}

// Once the index reaches the number of radios, each further call fails with leNoMoreItems.
bool TSimulatedRadio::FindNextRadio(TRadioFindHandle find, TRadioHandle& radio) {
    std::lock_guard lock(FMutex);
    const auto search = FRadioSearches.find(find);
    if (search == FRadioSearches.end())
        return Fail(leInvalidParameter);
    if (search->second == FScenario.Radios.size())
        return Fail(leNoMoreItems);
    radio = OpenRadio(search->second++);
    return true;
}

void TSimulatedRadio::FindRadioClose(TRadioFindHandle find) {
    std::lock_guard lock(FMutex);
    FRadioSearches.erase(find);
}

// Needs the lock held by its callers; an unknown or closed handle gives nullptr.
const TScenarioRadio* TSimulatedRadio::Radio(TRadioHandle radio) const {
    const auto found = FRadios.find(radio);
    return found == FRadios.end() ? nullptr : &FScenario.Radios[found->second];
}

// The handle is checked before the fault, and information is reset so unset fields keep their
// defaults. The address is stored lowest byte first: for 00:0A:3A:54:12:34, Address[0] is 0x34.
bool TSimulatedRadio::GetRadioInfo(TRadioHandle radio, TRadioInformation& information) {
    std::lock_guard lock(FMutex);
    const TScenarioRadio* scenarioRadio = Radio(radio);
    if (scenarioRadio == nullptr)
        return Fail(leInvalidParameter);
    if (Faulted(foRadioInfo))
        return false;
    information = TRadioInformation{};
    for (std::size_t i = 0; i < information.Address.size(); ++i)
        information.Address[i] = std::uint8_t(scenarioRadio->Address >> (8 * i));
    information.Name = Utf8ToUtf16(scenarioRadio->Name);
    information.ClassOfDevice = scenarioRadio->ClassOfDevice;
    information.LmpSubversion = scenarioRadio->LmpSubversion;
    information.Manufacturer = scenarioRadio->Manufacturer;
    return true;
}

// An unknown handle gives false without setting the last error.
bool TSimulatedRadio::IsDiscoverable(TRadioHandle radio) {
    std::lock_guard lock(FMutex);
    const TScenarioRadio* scenarioRadio = Radio(radio);
    return scenarioRadio != nullptr && scenarioRadio->Discoverable;
}

bool TSimulatedRadio::IsConnectable(TRadioHandle radio) {
    std::lock_guard lock(FMutex);
    const TScenarioRadio* scenarioRadio = Radio(radio);
    return scenarioRadio != nullptr && scenarioRadio->Connectable;
}

void TSimulatedRadio::CloseRadio(TRadioHandle radio) {
    std::lock_guard lock(FMutex);
    FRadios.erase(radio);
}

// Counts all live handles of every kind, so a caller can check that each begin, find and open was
// matched by its end or close.
std::size_t TSimulatedRadio::OpenHandles() {
    std::lock_guard lock(FMutex);
    return FInquiries.size() + FServiceSearches.size() + FRadioSearches.size() + FRadios.size();
}

} // namespace orvelle
