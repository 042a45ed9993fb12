// The simulated radio: who is in range when, what devices report and advertise over which transport,
// rotating private addresses, faults, buffers, radios, and that every handle it gives out can be closed.
#include "bluetooth/simulated/SimulatedRadio.h"
#include "bluetooth/BTInterface.h"
#include "tests/support/BluetoothTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace orvelle::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Clock reading at which each radio is opened; tests add a number of seconds to it to reach
// moments in the scenario.
constexpr std::int32_t Opened = 1300000000;
// Given as explicit lengths so the embedded zero bytes stay in the strings; the organizer's two
// sdp hex strings in TwoDevices are expected back as exactly these records.
const std::string RecordA("\x35\x03\x09\x00\x00", 5);
const std::string RecordB("\x35\x00", 2);

// The organizer is in range twice, the second device has an empty name and an empty sdp list, and
// the third has no sdp field at all; both radios are listed, the second with only a name and an
// address.
TScenario TwoDevices() {
    return ParseScenario(R"({
      "devices": [
        {"address": "00:0A:3A:54:12:34", "name": "Organizer", "classOfDevice": 276,
         "inRange": [[0, 60], [400, 460]], "sdp": ["3503090000", "3500"]},
        {"address": "00:1B:66:00:00:01", "name": "", "classOfDevice": 2360324, "inRange": [[30, 100]], "sdp": []},
        {"address": "00:1B:66:00:00:02", "name": "Silent", "inRange": [[1000, 1001]]}
      ],
      "radios": [
        {"name": "Lab radio", "address": "00:1A:7D:DA:71:13", "classOfDevice": 260, "manufacturer": 10,
         "lmpSubversion": 65535, "discoverable": true, "connectable": false},
        {"name": "Caf\u00e9 \u4e2d", "address": "00:00:00:00:00:01"}
      ]
    })");
}

// Fixture whose helpers run whole inquiries and service lookups, always ending what they began, so
// tests can check afterwards that OpenHandles is back to 0.
class SimulatedRadioTest : public ::testing::Test {
protected:
    // The results of one whole inquiry at T seconds after opening, or none when it finds nothing.
    std::optional<std::vector<TInquiryResult>> InquiryAt(std::int64_t t) {
        // A negative T sets the clock before the opening time, which the span table uses to expect
        // an empty pass.
        Clock.Set(std::int32_t(Opened + t));
        TLookupHandle handle = 0;
        if (!Radio->InquiryBegin(handle)) {
            // An inquiry that finds no device fails at its begin rather than yielding an empty
            // list, and reports leServiceNotFound.
            EXPECT_EQ(GetLastError(), leServiceNotFound);
            return std::nullopt;
        }
        std::vector<TInquiryResult> results;
        TInquiryResult result;
        // Reads until InquiryNext fails; the loop is only a whole pass when that failure is
        // leNoMoreResults, which the next line checks.
        while (Radio->InquiryNext(handle, InquiryBufferLength, result))
            results.push_back(result);
        EXPECT_EQ(GetLastError(), leNoMoreResults);
        Radio->InquiryEnd(handle);
        return results;
    }

    // Addresses of one pass in the order reported; a pass that found nothing gives an empty vector
    // through value_or.
    std::vector<std::uint64_t> AddressesAt(std::int64_t t) {
        std::vector<std::uint64_t> addresses;
        for (const TInquiryResult& result : InquiryAt(t).value_or(std::vector<TInquiryResult>{}))
            addresses.push_back(result.RemoteAddress.Address);
        return addresses;
    }

    // The outcome of a whole service lookup: the records, or the error of the call that failed.
    std::variant<std::vector<std::string>, std::uint32_t> Services(const std::string& address) {
        TLookupHandle handle = 0;
        if (!Radio->ServiceBegin(address, handle))
            return GetLastError();
        std::vector<std::string> records;
        TServiceResult result;
        // Each record is pushed through value(), so a result without a record would throw here
        // instead of being counted.
        while (Radio->ServiceNext(handle, ServiceBufferLength, result))
            records.push_back(result.Record.value());
        // Read before ServiceEnd, so the outcome is the error of the ServiceNext call that stopped
        // the loop.
        const std::uint32_t error = GetLastError();
        Radio->ServiceEnd(handle);
        if (error != leNoMoreResults)
            return error;
        return records;
    }

    // A new radio, opened at the test's start time.
    void Open(TScenario scenario, TTransportFilter filter = tfAuto) {
        // Reset first, so every reopened radio starts from the same time as the fixture's default
        // one.
        Clock.Set(Opened);
        Radio = std::make_unique<TSimulatedRadio>(std::move(scenario), filter);
    }

    // Declared before Radio, so the clock already reads Opened when the default radio is
    // constructed.
    TTestClock Clock{Opened};
    std::unique_ptr<TSimulatedRadio> Radio = std::make_unique<TSimulatedRadio>(TwoDevices());
};

TEST_F(SimulatedRadioTest, DevicesAreInRangeDuringTheirSpans) {
    const std::uint64_t a = 0x000A3A541234;
    const std::uint64_t b = 0x001B66000001;
    // Spans include their start and exclude their end: the organizer (a) is in [0,60) and
    // [400,460), the second device (b) in [30,100); so at 59 both are seen, at 60 only b, at 100
    // neither, and at -5 nothing; results keep scenario order, a before b.
    const std::vector<std::pair<std::int64_t, std::vector<std::uint64_t>>> table{
        {0, {a}},  {29, {a}}, {30, {a, b}}, {59, {a, b}}, {60, {b}}, {99, {b}},
        {100, {}}, {399, {}}, {400, {a}},   {459, {a}},   {460, {}}, {-5, {}}};
    for (const auto& [t, expected] : table)
        EXPECT_EQ(AddressesAt(t), expected) << "at " << t << " s";
    EXPECT_EQ(Radio->OpenHandles(), 0u);
}

TEST_F(SimulatedRadioTest, ResultsCarryNameClassAndAddress) {
    const auto results = InquiryAt(30).value();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].Name, "Organizer");
    EXPECT_EQ(results[0].ClassOfDevice, 276u);
    EXPECT_EQ(results[0].RemoteAddressLength, BluetoothAddressLength);
    EXPECT_EQ(results[1].Name, "") << "the device reports no name";
    EXPECT_EQ(results[1].ClassOfDevice, 2360324u);
}

TEST_F(SimulatedRadioTest, NamesArriveInUtf8UpToANul) {
    const std::vector<std::pair<std::string, std::string>> table{
        {"Caf\\u00e9", "Caf\xC3\xA9"},
        {"\\u20ac 5", "\xE2\x82\xAC 5"},
        {"\\u4e2d\\u6587", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"\\ud83c\\udfa7", "\xF0\x9F\x8E\xA7"},
        {"before\\u0000after", "before"},
        {"\\u0081\\u00ff", "\xC2\x81\xC3\xBF"}};
    // Each name is spliced into the scenario's JSON as an escape sequence; the reported name is
    // its UTF-8 form, a surrogate pair becomes one four-byte character, and the text stops at the
    // first NUL.
    for (const auto& [json, reported] : table) {
        Open(ParseScenario(R"({"devices": [{"address": "00:00:00:00:00:01", "inRange": [[0, 1]], "name": ")" +
                           json + "\"}]}"));
        EXPECT_EQ(InquiryAt(0).value().at(0).Name, reported) << json;
    }
}

TEST_F(SimulatedRadioTest, ServiceLookupsGiveTheRecordsOrTheirOutcome) {
    using TOutcome = std::variant<std::vector<std::string>, std::uint32_t>;
    // Addresses must be in parentheses. These lookups run at the opening time, when neither device
    // on the 00:1B:66 lines is in range, so the answers come from the scenario rather than from
    // who is in range: an empty sdp list gives no records, no sdp field gives leServiceNotFound,
    // and an unknown address gives leTimedOut.
    EXPECT_EQ(Services("(00:0A:3A:54:12:34)"), TOutcome(std::vector<std::string>{RecordA, RecordB}));
    EXPECT_EQ(Services("(00:1B:66:00:00:01)"), TOutcome(std::vector<std::string>{}));
    EXPECT_EQ(Services("(00:1B:66:00:00:02)"), TOutcome(std::uint32_t(leServiceNotFound)));
    EXPECT_EQ(Services("(00:99:99:99:99:99)"), TOutcome(std::uint32_t(leTimedOut)));
    // Without parentheses the address text is rejected before any lookup, with leInvalidParameter.
    EXPECT_EQ(Services("00:0A:3A:54:12:34"), TOutcome(std::uint32_t(leInvalidParameter)));
    EXPECT_EQ(Radio->OpenHandles(), 0u);
}

// A classic device, a Low Energy only one and a dual-mode one, all in range from the start.
TScenario ThreeTransports() {
    // Every device is in range from 0 to 100, so a pass at 0 reports all of them, subject to the
    // transport filter.
    return ParseScenario(R"({"devices": [
      {"address": "00:0A:3A:54:12:34", "name": "Classic", "classOfDevice": 276, "inRange": [[0, 100]],
       "sdp": ["3500"], "rssi": -70},
      {"address": "D4:3B:71:0C:5E:21", "name": "Watch", "inRange": [[0, 100]], "transports": ["le"],
       "addressType": "staticRandom", "rssi": [-58, -61, -67], "txPower": -8, "appearance": 193,
       "manufacturerData": [{"company": 135, "data": "0A1B"}], "serviceUUIDs": ["180D"]},
      {"address": "00:1B:DC:4F:72:A9", "name": "Laptop", "classOfDevice": 3801356, "inRange": [[0, 100]],
       "sdp": ["3503090000"], "transports": ["bredr", "le"], "rssi": -55, "appearance": 131,
       "serviceUUIDs": ["180F"]}]})");
}

struct TFilterCase {
    TTransportFilter Filter;
    // Per device reported, in scenario order: its name and the transports it is reported with.
    std::vector<std::pair<std::string, TTransports>> Reported;
};

TEST_F(SimulatedRadioTest, FilterReportsEachDeviceOverItsTransportsWithTheirData) {
    const TTransports classic{ltBREDR};
    const TTransports lowEnergy{ltLE};
    const TTransports both{ltBREDR, ltLE};
    // tfAuto reports each device over all its transports; a single-transport filter drops devices
    // lacking it and reports a dual-mode device over that transport only.
    for (const TFilterCase& test :
         {TFilterCase{tfAuto, {{"Classic", classic}, {"Watch", lowEnergy}, {"Laptop", both}}},
          TFilterCase{tfBREDR, {{"Classic", classic}, {"Laptop", classic}}},
          TFilterCase{tfLE, {{"Watch", lowEnergy}, {"Laptop", lowEnergy}}}}) {
        Open(ThreeTransports(), test.Filter);
        const auto results = InquiryAt(0).value();
        ASSERT_EQ(results.size(), test.Reported.size()) << "filter " << test.Filter;
        for (std::size_t i = 0; i < results.size(); ++i) {
            const TInquiryResult& result = results[i];
            const auto& [name, transports] = test.Reported[i];
            SCOPED_TRACE(name + " with filter " + std::to_string(test.Filter));
            EXPECT_EQ(result.Name, name);
            EXPECT_EQ(result.Transports, transports);
            EXPECT_NE(result.RSSI, NoPowerLevel) << "both transports report the signal";
            // The class comes only with BR/EDR, the advertisement's data only with Low Energy.
            EXPECT_EQ(result.ClassOfDevice != 0, transports.Has(ltBREDR));
            EXPECT_EQ(result.Appearance != 0, transports.Has(ltLE));
            EXPECT_EQ(result.ServiceUUIDs.empty(), !transports.Has(ltLE));
        }
    }
}

TEST_F(SimulatedRadioTest, LowEnergyResultCarriesTheAdvertisement) {
    Open(ThreeTransports(), tfLE);
    const TInquiryResult watch = InquiryAt(0).value().at(0);
    EXPECT_EQ(watch.RemoteAddress.Address, 0xD43B710C5E21u);
    EXPECT_EQ(watch.AddressType, atStaticRandom);
    EXPECT_EQ(watch.TxPower, -8);
    EXPECT_EQ(watch.Appearance, 0x00C1);
    // Company 135 is 0x87, written low byte first ahead of the data bytes 0A 1B.
    EXPECT_THAT(watch.ManufacturerData, ElementsAre(std::string("\x87\x00\x0A\x1B", 4)));
    // The 16-bit UUID 180D comes back as the full 128-bit form in braces, in upper case.
    EXPECT_THAT(watch.ServiceUUIDs, ElementsAre("{0000180D-0000-1000-8000-00805F9B34FB}"));
}

TEST_F(SimulatedRadioTest, SignalStrengthTakesTheNextLevelInEachPass) {
    Open(ThreeTransports());
    std::vector<std::int32_t> watch;
    std::vector<std::int32_t> laptop;
    // Two passes at t 1 give different watch levels, so the level advances with each pass rather
    // than with time: -58, -61, -67 and then around again; a single rssi value stays the same in
    // every pass.
    for (const std::int64_t t : {0, 1, 1, 50, 99}) {
        const auto results = InquiryAt(t).value();
        watch.push_back(results.at(1).RSSI);
        laptop.push_back(results.at(2).RSSI);
    }
    EXPECT_THAT(watch, ElementsAre(-58, -61, -67, -58, -61));
    EXPECT_THAT(laptop, ElementsAre(-55, -55, -55, -55, -55));

    TScenario silent;
    // A device with only an address and a span has no rssi, and its result carries NoPowerLevel.
    silent.Devices.push_back({.Address = 1, .InRange = {{0, 1}}});
    Open(std::move(silent));
    EXPECT_EQ(InquiryAt(0).value().at(0).RSSI, NoPowerLevel);
}

TEST_F(SimulatedRadioTest, LowEnergyOnlyDeviceHasNoServicesToServe) {
    TScenario scenario = ThreeTransports();
    // Records given in code to a Low Energy only device are not served either.
    scenario.Devices[1].Records = std::vector<std::string>{RecordA};
    Open(std::move(scenario), tfLE);
    using TOutcome = std::variant<std::vector<std::string>, std::uint32_t>;
    EXPECT_EQ(Services("(D4:3B:71:0C:5E:21)"), TOutcome(std::uint32_t(leServiceNotFound)));
    EXPECT_EQ(Services("(00:1B:DC:4F:72:A9)"), TOutcome(std::vector<std::string>{RecordA}))
        << "a dual-mode device serves its records whatever the inquiry listens on";
    EXPECT_EQ(Radio->OpenHandles(), 0u);
}

// Two phones with private addresses that change every 100 seconds, and one that keeps its own.
TScenario RotatingPhones() {
    // The first two devices rotate every 100 seconds; the third names no rotationSeconds, so it
    // keeps its address for the whole span.
    return ParseScenario(R"({"devices": [
      {"address": "5E:12:A8:33:C4:07", "inRange": [[0, 1000]], "transports": ["le"],
       "addressType": "resolvablePrivate", "rotationSeconds": 100},
      {"address": "1E:12:A8:33:C4:07", "inRange": [[0, 1000]], "transports": ["le"],
       "addressType": "nonResolvablePrivate", "rotationSeconds": 100},
      {"address": "3A:00:00:00:00:01", "inRange": [[0, 1000]], "transports": ["le"],
       "addressType": "nonResolvablePrivate"}]})");
}

TEST_F(SimulatedRadioTest, PrivateAddressesRotateEachPeriod) {
    Open(RotatingPhones());
    EXPECT_THAT(AddressesAt(0), ElementsAre(0x5E12A833C407u, 0x1E12A833C407u, 0x3A0000000001u));
    // Seconds 0 to 99 form the first period, in which the scenario's own addresses are used.
    EXPECT_EQ(AddressesAt(99), AddressesAt(0)) << "the first period keeps the scenario's addresses";

    std::set<std::uint64_t> seen{0x5E12A833C407u, 0x1E12A833C407u};
    for (const std::int64_t period : {1, 2, 3, 9}) {
        const auto addresses = AddressesAt(period * 100);
        ASSERT_EQ(addresses.size(), 3u);
        EXPECT_EQ(AddressesAt(period * 100 + 99), addresses) << "one address through a period";
        // Shifting a 48-bit address right by 46 leaves its top two bits: 01 for resolvable, 00 for
        // non-resolvable private addresses.
        EXPECT_EQ(addresses[0] >> 46, 1u) << "resolvable: top bits 01";
        EXPECT_EQ(addresses[1] >> 46, 0u) << "non-resolvable: top bits 00";
        EXPECT_EQ(addresses[2], 0x3A0000000001u) << "no rotation period: no rotation";
        // Every period from 1 on must give both rotating devices addresses never seen before, the
        // scenario's own included.
        EXPECT_TRUE(seen.insert(addresses[0]).second && seen.insert(addresses[1]).second)
            << "a new address in period " << period;
        for (const std::uint64_t address : {addresses[0], addresses[1]})
            EXPECT_TRUE((address & 0x3FFFFFFFFFFF) != 0 && (address & 0x3FFFFFFFFFFF) != 0x3FFFFFFFFFFF);
    }

    // The same scenario plays the same addresses on another radio.
    const auto later = AddressesAt(300);
    Open(RotatingPhones());
    // Addresses depend only on the scenario and the time, so a fresh radio at 300 s gives the same
    // ones.
    EXPECT_EQ(AddressesAt(300), later);

    // The current private address is the device's: no services; the old one is nobody's.
    using TOutcome = std::variant<std::vector<std::string>, std::uint32_t>;
    // The current address reaches the device, which has no records (leServiceNotFound); the
    // scenario's first address is unknown by then (leTimedOut).
    EXPECT_EQ(Services(FormatAddressText(later[0])), TOutcome(std::uint32_t(leServiceNotFound)));
    EXPECT_EQ(Services("(5E:12:A8:33:C4:07)"), TOutcome(std::uint32_t(leTimedOut)));
}

TEST_F(SimulatedRadioTest, ResultsLargerThanTheBufferFailTheirCall) {
    TScenario scenario;
    // Aggregate order is address, name, class, spans, records: a 900-character name and one
    // 1900-character record.
    scenario.Devices.push_back(
        {1, std::string(900, 'n'), 0, {{0, 1}}, std::vector<std::string>{std::string(1900, 'r')}});
    Open(std::move(scenario));

    TLookupHandle handle = 0;
    TInquiryResult result;
    ASSERT_TRUE(Radio->InquiryBegin(handle));
    // The inquiry result does not fit the standard buffer, so the call fails with
    // leInsufficientBuffer without consuming the result.
    EXPECT_FALSE(Radio->InquiryNext(handle, InquiryBufferLength, result));
    EXPECT_EQ(GetLastError(), leInsufficientBuffer);
    // The same result is handed out again when a 2000-byte buffer is offered.
    EXPECT_TRUE(Radio->InquiryNext(handle, 2000, result)) << "the result stays next";
    Radio->InquiryEnd(handle);

    // The oversized record fails ServiceNext the same way, so the lookup ends with that error
    // instead of leNoMoreResults.
    EXPECT_EQ(Services("(00:00:00:00:00:01)"),
              (std::variant<std::vector<std::string>, std::uint32_t>(std::uint32_t(leInsufficientBuffer))));
}

// The outcome of each operation: 0 when it worked, Skipped when it could not be tried, else its error.
constexpr std::uint32_t Skipped = 1;
// Expected outcome of a failing call; each fault case below carries the error code that this value
// stands for.
constexpr std::uint32_t F = leNetworkDown;

// Name is used for the test's name; Fault is the JSON of one fault object.
struct TFaultCase {
    const char* Name;
    std::string Fault;
    // Inquiry begin and next, SDP begin and next of the organizer and of the headset, radio information.
    std::vector<std::uint32_t> During;
};

class SimulatedFaultTest : public SimulatedRadioTest, public ::testing::WithParamInterface<TFaultCase> {
protected:
    // Zero for a call that worked, otherwise the error it left behind.
    static std::uint32_t Outcome(bool worked) { return worked ? 0 : GetLastError(); }

    // Runs every operation once at T seconds and returns seven outcomes in the order listed in
    // TFaultCase, ending each lookup and handle it opened.
    std::vector<std::uint32_t> Outcomes(std::int64_t t) {
        Clock.Set(std::int32_t(Opened + t));
        std::vector<std::uint32_t> outcomes;
        TLookupHandle handle = 0;
        TInquiryResult result;
        const bool begun = Radio->InquiryBegin(handle);
        outcomes.push_back(Outcome(begun));
        // Only one result is read: the devices are in range, so its failure can only come from a
        // fault.
        outcomes.push_back(begun ? Outcome(Radio->InquiryNext(handle, InquiryBufferLength, result))
                                 : Skipped);
        if (begun)
            Radio->InquiryEnd(handle);
        for (const char* address : {"(00:0A:3A:54:12:34)", "(00:1B:66:00:00:01)"}) {
            TServiceResult record;
            const bool serviceBegun = Radio->ServiceBegin(address, handle);
            outcomes.push_back(Outcome(serviceBegun));
            if (!serviceBegun) {
                outcomes.push_back(Skipped);
                continue;
            }
            const std::uint32_t next = Outcome(Radio->ServiceNext(handle, ServiceBufferLength, record));
            // The headset has no records, so its first ServiceNext ends the lookup with
            // leNoMoreResults, which counts as success.
            outcomes.push_back(next == leNoMoreResults ? 0 : next);
            Radio->ServiceEnd(handle);
        }
        TRadioFindHandle find = 0;
        TRadioHandle radio = 0;
        TRadioInformation information;
        EXPECT_TRUE(Radio->FindFirstRadio(find, radio));
        outcomes.push_back(Outcome(Radio->GetRadioInfo(radio, information)));
        Radio->CloseRadio(radio);
        Radio->FindRadioClose(find);
        return outcomes;
    }
};

TEST_P(SimulatedFaultTest, OperationFailsOnlyDuringItsSpan) {
    TScenario scenario = TwoDevices();
    // Both devices are kept in range for the whole test so that only the fault decides the
    // outcomes.
    scenario.Devices[0].InRange = {{0, 1000}};
    scenario.Devices[1].InRange = {{0, 1000}};
    scenario.Faults = ParseScenario(R"({"faults": [)" + GetParam().Fault + "]}").Faults;
    Open(std::move(scenario));
    const std::vector<std::uint32_t> allWork(7, 0);

    // The faults cover [5, 8): nothing fails at 4 or at 8, and 5 and 7 both fall inside.
    EXPECT_EQ(Outcomes(4), allWork);
    EXPECT_EQ(Outcomes(5), GetParam().During);
    EXPECT_EQ(Outcomes(7), GetParam().During);
    EXPECT_EQ(Outcomes(8), allWork);
    EXPECT_EQ(Radio->OpenHandles(), 0u);
}

// Each case turns one operation into a fault: a failed begin makes its next call Skipped, and an
// sdp fault without an address hits both devices.
INSTANTIATE_TEST_SUITE_P(
    Operations, SimulatedFaultTest,
    ::testing::Values(TFaultCase{"InquiryBegin",
                                 R"({"op": "inquiryBegin", "from": 5, "to": 8, "error": 10050})",
                                 {F, Skipped, 0, 0, 0, 0, 0}},
                      TFaultCase{"InquiryNext",
                                 R"({"op": "inquiryNext", "from": 5, "to": 8, "error": 10050})",
                                 {0, F, 0, 0, 0, 0, 0}},
                      TFaultCase{"SdpBegin",
                                 R"({"op": "sdpBegin", "from": 5, "to": 8, "error": 10050})",
                                 {0, 0, F, Skipped, F, Skipped, 0}},
                      TFaultCase{"SdpNext",
                                 R"({"op": "sdpNext", "from": 5, "to": 8, "error": 10050})",
                                 {0, 0, 0, F, 0, F, 0}},
                      TFaultCase{"RadioInfo",
                                 R"({"op": "radioInfo", "from": 5, "to": 8, "error": 10050})",
                                 {0, 0, 0, 0, 0, 0, F}}),
    [](const auto& row) { return std::string(row.param.Name); });

// The fault names the headset's address, so the organizer's lookup in the same span still returns
// both records.
TEST_F(SimulatedRadioTest, FaultWithAnAddressHitsOnlyThatDevice) {
    TScenario scenario = TwoDevices();
    scenario.Faults =
        ParseScenario(
            R"({"faults": [{"op": "sdpBegin", "from": 0, "to": 8, "error": 10060, "address": "00:1B:66:00:00:01"}]})")
            .Faults;
    Open(std::move(scenario));
    using TOutcome = std::variant<std::vector<std::string>, std::uint32_t>;
    EXPECT_EQ(Services("(00:0A:3A:54:12:34)"), TOutcome(std::vector<std::string>{RecordA, RecordB}));
    EXPECT_EQ(Services("(00:1B:66:00:00:01)"), TOutcome(std::uint32_t(leTimedOut)));
}

TEST_F(SimulatedRadioTest, RadiosAreFoundInOrderWithTheirInformation) {
    TRadioFindHandle find = 0;
    TRadioHandle first = 0;
    TRadioHandle second = 0;
    TRadioHandle none = 0;
    ASSERT_TRUE(Radio->FindFirstRadio(find, first));
    ASSERT_TRUE(Radio->FindNextRadio(find, second));
    EXPECT_FALSE(Radio->FindNextRadio(find, none));
    EXPECT_EQ(GetLastError(), leNoMoreItems);

    TRadioInformation information;
    ASSERT_TRUE(Radio->GetRadioInfo(first, information));
    // The radio's address bytes are stored least significant first.
    EXPECT_THAT(information.Address, ElementsAre(0x13, 0x71, 0xDA, 0x7D, 0x1A, 0x00))
        << "least significant first";
    EXPECT_EQ(information.Name, u"Lab radio");
    EXPECT_EQ(information.ClassOfDevice, 260u);
    EXPECT_EQ(information.Manufacturer, 10);
    EXPECT_EQ(information.LmpSubversion, 65535);
    EXPECT_TRUE(Radio->IsDiscoverable(first));
    EXPECT_FALSE(Radio->IsConnectable(first));
    ASSERT_TRUE(Radio->GetRadioInfo(second, information));
    EXPECT_EQ(information.Name, u"Caf\u00e9 \u4e2d");

    Radio->CloseRadio(first);
    Radio->CloseRadio(second);
    // After CloseRadio the handle no longer resolves, so GetRadioInfo fails.
    EXPECT_FALSE(Radio->GetRadioInfo(first, information)) << "a closed handle is no radio";
    Radio->FindRadioClose(find);
    EXPECT_EQ(Radio->OpenHandles(), 0u);

    // A scenario with no radios fails the very first find with leNoMoreItems.
    Open(TScenario{});
    EXPECT_FALSE(Radio->FindFirstRadio(find, first));
    EXPECT_EQ(GetLastError(), leNoMoreItems);
}

TEST_F(SimulatedRadioTest, InquiryTakesTheScenarioTime) {
    TScenario scenario;
    // The scenario has no devices, so the begin fails, but only after the wait it is handed.
    scenario.InquiryMillis = 250;
    std::vector<long> waits;
    TSimulatedRadio radio(scenario, tfAuto,
                          [&waits](std::chrono::milliseconds wait) { waits.push_back(wait.count()); });
    TLookupHandle handle = 0;
    EXPECT_FALSE(radio.InquiryBegin(handle));
    EXPECT_THAT(waits, ElementsAre(250));
}

// A pass is judged by the time it starts, however long the inquiry then takes: the devices in range
// and the faults of the begin are those of the start.
TEST_F(SimulatedRadioTest, PassIsJudgedByItsStartTime) {
    TScenario scenario = ParseScenario(R"({
      "inquiryMillis": 2000,
      "devices": [{"address": "00:0A:3A:54:12:34", "inRange": [[0, 1]]}],
      "faults": [{"op": "inquiryBegin", "from": 5, "to": 6, "error": 10050}]
    })");
    std::int64_t now = 0;
    // The wait callback advances the test's clock by whole seconds, so each 2000 ms inquiry ends 2
    // s after its start.
    TSimulatedRadio radio(scenario, tfAuto, [this, &now](std::chrono::milliseconds wait) {
        now += wait.count() / 1000;
        Clock.Set(std::int32_t(Opened + now));
    });
    struct TCase {
        std::int64_t Start;
        bool Begins;
        std::uint32_t Error;
    };
    for (const TCase& test :
         {TCase{0, true, leSuccess}, TCase{3, false, leServiceNotFound}, TCase{5, false, leNetworkDown}}) {
        now = test.Start;
        Clock.Set(std::int32_t(Opened + now));
        // Cleared before each pass so the first case also proves that a successful begin leaves
        // leSuccess.
        SetLastError(leSuccess);
        TLookupHandle handle = 0;
        const bool begun = radio.InquiryBegin(handle);
        EXPECT_EQ(begun, test.Begins) << "pass starting at " << test.Start;
        EXPECT_EQ(GetLastError(), test.Error) << "pass starting at " << test.Start;
        if (begun)
            radio.InquiryEnd(handle);
    }
}

TEST(PlatformTest, AddressTextIsSixUpperCaseBytesInParentheses) {
    // Each byte is two upper-case hex digits, colon-separated and wrapped in parentheses;
    // lower-case input formats as upper case, and parsing the text gives the number back.
    const std::vector<std::pair<std::uint64_t, std::string>> table{{0x000A3A541234, "(00:0A:3A:54:12:34)"},
                                                                   {0, "(00:00:00:00:00:00)"},
                                                                   {0xFFFFFFFFFFFF, "(FF:FF:FF:FF:FF:FF)"},
                                                                   {0xabcdef012345, "(AB:CD:EF:01:23:45)"}};
    for (const auto& [address, text] : table) {
        EXPECT_EQ(FormatAddressText(address), text);
        EXPECT_EQ(ParseAddressText(text), address) << text;
    }
    // Rejected: missing parentheses, a short last byte, dashes, an unclosed parenthesis, a non-hex
    // digit, empty text and empty parentheses.
    for (const char* bad : {"00:0A:3A:54:12:34", "(00:0A:3A:54:12:3)", "(00-0A-3A-54-12-34)",
                            "(00:0A:3A:54:12:34", "(00:0A:3A:54:12:3G)", "", "()"})
        EXPECT_FALSE(ParseAddressText(bad)) << bad;
}

TEST(PlatformTest, DefaultConversionNeedsAWholeAddress) {
    TScriptedPlatform platform;
    std::string text;
    // Calls the base class's AddressToString directly, bypassing any override in the scripted
    // platform.
    EXPECT_TRUE(platform.TBluetoothPlatform::AddressToString(0, TSocketAddress{0x000A3A541234}, 6, text));
    EXPECT_EQ(text, "(00:0A:3A:54:12:34)");
    // Only a length of 6 is accepted; shorter, longer and negative lengths all fail with
    // leInvalidParameter.
    for (const int length : {0, 5, 8, -1}) {
        EXPECT_FALSE(platform.TBluetoothPlatform::AddressToString(0, TSocketAddress{1}, length, text))
            << length;
        EXPECT_EQ(GetLastError(), leInvalidParameter);
    }
}

} // namespace
} // namespace orvelle::test
