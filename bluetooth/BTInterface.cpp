// The inquiry pass, the address conversion and the service query over the installed platform. The
// device list's lock is held only around the update of one record, never across a platform call or
// a hand-over to the window, whose handlers take the lock themselves.
#include "bluetooth/BTInterface.h"

#include "base/Errors.h"
#include "base/LastError.h"
#include "base/Trace.h"
#include "base/Utils.h"
#include "bluetooth/DiscoveryHost.h"
#include "inventory/SessionState.h"

#include <exception>
#include <utility>

namespace orvelle {

namespace {

// Runs END when the scope is left, by return or by exception: every successful begin or open of the
// platform is ended exactly once.
template<class TEnd>
class TOnExit {
public:
    explicit TOnExit(TEnd end) : FEnd(std::move(end)) {}
    ~TOnExit() { FEnd(); }
    TOnExit(const TOnExit&) = delete;
    TOnExit& operator=(const TOnExit&) = delete;

private:
    TEnd FEnd;
};

[[noreturn]] void RaisePlatformError(const char* message) {
    throw EOrvelleError(std::string(message) + "\n\nError: " + GetLastErrorText());
}

TDeviceList& SessionDeviceList() {
    if (Session == nullptr)
        throw EOrvelleError("No session is loaded.");
    return Session->DeviceList();
}

// Runs steps that must all run although one may fail: keeps the first failure, for Raise to raise
// once all have run, and traces any later one, which the pass cannot raise as well.
class TFirstFailure {
public:
    template<class TStep>
    void Run(TStep step) {
        try {
            step();
        } catch (const std::exception& error) {
            Keep(error.what());
        } catch (...) {
            Keep("a failure without a message");
        }
    }

    void Raise() const {
        if (FFailure)
            std::rethrow_exception(FFailure);
    }

private:
    void Keep(const char* message) {
        if (!FFailure)
            FFailure = std::current_exception();
        else
            ORVELLE_TRACE(1, "BTPerformDiscovery", 509, "ERROR: %s", message);
    }

    std::exception_ptr FFailure;
};

struct TSighting {
    bool New = false;
    // A device that is no news came: the window's list must show it all the same.
    bool Shown = false;
    bool Query = false;
};

// A sighting over BR/EDR: a class of device, the BR/EDR transport, or no transport at all, from a
// backend that knows only the classic inquiry. Only such a device answers a service query; an LE-only
// device would let the query run into the page time-out.
bool SeenOverBREDR(const TInquiryResult& result) {
    return result.Transports.Empty() || result.Transports.Has(ltBREDR) || result.ClassOfDevice != 0;
}

// Takes over what an advertisement or inquiry response reported; what it left out stays as known.
void RecordReportedData(TBTDevice& device, const TInquiryResult& result) {
    device.AddressType = result.AddressType;
    if (result.TxPower != NoPowerLevel)
        device.TxPower = result.TxPower;
    if (result.Appearance != 0)
        device.Appearance = result.Appearance;
    if (!result.ManufacturerData.empty())
        device.ManufacturerData = result.ManufacturerData;
    if (!result.ServiceUUIDs.empty())
        device.ServiceUUIDs = result.ServiceUUIDs;
    device.RSSI = result.RSSI;
}

// Creates or updates the record of one device seen by the pass; the caller holds the list's lock. A
// device with a private address is recorded while it is around but is no news: its address changes
// every few minutes, so it is neither announced nor queried.
TSighting RecordSighting(TDeviceList& list, const std::string& address, const TInquiryResult& result) {
    const bool classic = SeenOverBREDR(result);
    const bool transient = IsPrivateAddress(result.AddressType);
    TSighting sighting;
    TBTDevice* device = list.FindDevice(address);
    // A record without transports was stored before Low Energy was known: it was heard over BR/EDR.
    if (device != nullptr && device->Transports.Empty())
        device->Transports.Include(ltBREDR);
    // A device that was heard over LE only so far has not had its services queried.
    const bool queried = device != nullptr && device->Transports.Has(ltBREDR);
    if (device == nullptr) {
        device = &list.AddDevice(address);
        device->LastSeen = Now();
        sighting.New = !transient;
        sighting.Shown = transient;
    }
    if (!result.Name.empty())
        device->Name = result.Name;
    if (classic) {
        device->SetMajorClass(std::int32_t((result.ClassOfDevice & 0x1F00) >> 8));
        device->SetMinorClass(std::int32_t((result.ClassOfDevice & 0xFC) >> 2));
        device->Transports.Include(ltBREDR);
    }
    if (result.Transports.Has(ltLE))
        device->Transports.Include(ltLE);
    RecordReportedData(*device, result);
    // Widened so that a stored time far in the past cannot overflow the subtraction.
    const bool returning = std::int64_t(Now()) - device->LastSeen > ActiveSeconds;
    sighting.Query = classic && !transient && (!queried || returning);
    device->LastSeen = Now();
    device->CountSighting();
    device->Location = Session->Location();
    list.DeviceChanged(*device);
    list.NotifyChanged();
    return sighting;
}

// Removes the devices with a private address that were not seen for ActiveSeconds: by now they
// advertise under another address, and they are never stored. True when some device was removed.
bool ForgetInactivePrivateDevices(TDeviceList& list) {
    TDeviceListLock lock(list);
    bool forgotten = false;
    for (int i = list.Count() - 1; i >= 0; --i) {
        const TBTDevice& device = list.GetDevice(i);
        if (IsPrivateAddress(device.AddressType) && !device.IsActive()) {
            list.Delete(i);
            forgotten = true;
        }
    }
    if (forgotten)
        list.NotifyChanged();
    return forgotten;
}

} // namespace

bool BTPerformDiscovery() {
    TDiscoveryHost* host = DiscoveryHost();
    if (host == nullptr)
        throw EOrvelleError("No discovery thread is running.");
    TBluetoothPlatform& platform = Platform();
    TDeviceList& list = SessionDeviceList();
    if (ForgetInactivePrivateDevices(list))
        host->DeviceListChanged();

    ORVELLE_TRACE(100, "BTPerformDiscovery", 459, "Start scan");
    TLookupHandle lookup = 0;
    if (!platform.InquiryBegin(lookup)) {
        if (GetLastError() == leServiceNotFound) {
            ORVELLE_TRACE(100, "BTPerformDiscovery", 467, "No devices found ");
            return true;
        }
        RaisePlatformError("Unable to start device lookup.");
    }
    TOnExit endLookup([&platform, lookup] { platform.InquiryEnd(lookup); });

    while (!host->IsTerminated()) {
        TInquiryResult result;
        if (!platform.InquiryNext(lookup, InquiryBufferLength, result)) {
            if (GetLastError() == leNoMoreResults)
                break;
            RaisePlatformError("Unable to read device information.");
        }
        const std::string address = BTAddressToString(result.RemoteAddress, result.RemoteAddressLength);
        ORVELLE_TRACE(100, "BTPerformDiscovery", 492, "   Saw device %s", address.c_str());

        TSighting sighting;
        {
            TDeviceListLock lock(list);
            sighting = RecordSighting(list, address, result);
        }
        // A failing hand-over (the log hand-over raises when the window cannot save the session) must
        // not skip the steps after it: the device would go unannounced and unqueried until it has
        // been away for five minutes. Each step runs; the first failure ends the pass after them.
        TFirstFailure failure;
        if (sighting.New) {
            failure.Run([&] { host->LogMessage("Found new device: " + address); });
            failure.Run([&] { host->NewDeviceFound(); });
        }
        if (sighting.Shown)
            failure.Run([&] { host->DeviceListChanged(); });
        // The inquiry lookup stays open meanwhile; its next result is read after the query.
        if (sighting.Query)
            failure.Run([&] {
                try {
                    QuerySDP(address);
                } catch (const EOrvelleError&) {
                    // A query cut short by the termination request (the program closes) is no
                    // failure: the pass stops here as it would before its next result.
                    if (!host->IsTerminated())
                        throw;
                }
            });
        failure.Raise();
    }
    return true;
}

std::string BTAddressToString(const TSocketAddress& address, int length) {
    TBluetoothPlatform& platform = Platform();
    TLookupHandle converter = 0;
    if (!platform.OpenAddressConverter(converter))
        RaisePlatformError("Unable to get Bluetooth socket.");
    TOnExit close([&platform, converter] { platform.CloseAddressConverter(converter); });
    if (!platform.ReadProtocolInformation(converter))
        RaisePlatformError("Unable to get protocol information for Bluetooth socket.");
    std::string text;
    if (!platform.AddressToString(converter, address, length, text))
        RaisePlatformError("Unable to convert address to string.");
    return text;
}

void QuerySDP(const std::string& address) {
    ORVELLE_TRACE_ENTER("QuerySDP");
    TBluetoothPlatform& platform = Platform();
    TDeviceList& list = SessionDeviceList();

    ORVELLE_TRACE(100, "QuerySDP", 376, "SDP lookup");
    TLookupHandle lookup = 0;
    if (!platform.ServiceBegin(address, lookup)) {
        if (GetLastError() == leServiceNotFound) {
            // The device's earlier records stay; no exit line is written on this path.
            ORVELLE_TRACE(50, "QuerySDP", 383, "No services advertised by device");
            return;
        }
        RaisePlatformError("Unable to fetch service information.");
    }
    {
        TOnExit endLookup([&platform, lookup] { platform.ServiceEnd(lookup); });
        {
            TDeviceListLock lock(list);
            if (TBTDevice* device = list.FindDevice(address)) {
                device->RawSDPRecords.clear();
                list.DeviceChanged(*device);
            }
        }
        for (;;) {
            TServiceResult result;
            if (!platform.ServiceNext(lookup, ServiceBufferLength, result)) {
                if (GetLastError() == leNoMoreResults)
                    break;
                RaisePlatformError("Unable to fetch service information.");
            }
            if (!result.Record)
                continue;
            TDeviceListLock lock(list);
            TBTDevice* device = list.FindDevice(address);
            if (device != nullptr) {
                device->RawSDPRecords.push_back(std::move(*result.Record));
                list.DeviceChanged(*device);
            }
            list.NotifyChanged();
            if (device == nullptr)
                throw EOrvelleError("Unable to find device to record SDP results: " + address);
        }
    }
    ORVELLE_TRACE_EXIT("QuerySDP");
}

} // namespace orvelle
