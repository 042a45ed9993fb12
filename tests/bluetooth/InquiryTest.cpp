// The inquiry pass over a scripted platform: records, announcements, queries, trace lines, failures
// and the lock discipline.
#include "tests/bluetooth/InquiryFixture.h"

#include "base/Errors.h"
#include "bluetooth/BTInterface.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace orvelle::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// A new device passes through a fixed sequence: it is recorded, then logged and announced, and
// then queried. Its query reads two service records, and the third ServiceNext is the one that
// comes after them.
TEST_F(InquiryTest, FirstSightingRecordsAnnouncesThenQueries) {
    TTraceCapture trace(100);
    Platform->Inquiry = {{Sighting(Organizer, "Organizer", 0x20C)}};
    // The leading 0 is the error for starting the lookup; here the start succeeds.
    Platform->Services[OrganizerText] = {
        0, {{std::string("\x35\x03\x09\x00\x00", 5)}, {std::string("\x35\x00", 2)}}};
    // Runs before each ServiceNext, checking that no platform call is made while the list's lock
    // is held.
    Platform->BeforeServiceNext = [this](const std::string&) {
        EXPECT_TRUE(LockIsFree(Session.List())) << "lock held across a platform call";
    };
    int changes = 0;
    Session.List().SetChangeCallback([&changes] { ++changes; });

    EXPECT_TRUE(BTPerformDiscovery());

    const TBTDevice device = Snapshot(Session.List(), OrganizerText);
    EXPECT_EQ(device.Address, OrganizerText);
    EXPECT_EQ(device.Name, "Organizer");
    EXPECT_EQ(device.FirstSeen, Start);
    EXPECT_EQ(device.LastSeen, Start);
    EXPECT_EQ(device.SeenCount, 1);
    EXPECT_EQ(device.Location, "Lab");
    // Class 0x20C gives major (0x20C >> 8) & 0x1F = 2 and minor (0x20C >> 2) & 0x3F = 3; here
    // major 2 gives dtPhone.
    EXPECT_EQ(device.MajorClass(), 2);
    EXPECT_EQ(device.MinorClass(), 3);
    EXPECT_EQ(device.Type, dtPhone);
    EXPECT_EQ(device.RawSDPRecords.size(), 2u);
    EXPECT_EQ(changes, 3) << "one for the record, one per stored service record";
    EXPECT_THAT(Platform->Calls(),
                ElementsAre("InquiryBegin", "InquiryNext",
                            std::string("log Found new device: ") + OrganizerText, "new device",
                            std::string("ServiceBegin ") + OrganizerText, "ServiceNext", "ServiceNext",
                            "ServiceNext", "ServiceEnd", "InquiryNext", "InquiryEnd"));
    // Every lookup that was begun has been ended.
    EXPECT_EQ(Platform->OpenLookups(), 0);
    const std::string text = trace.Text();
    EXPECT_THAT(text, HasSubstr("]BTPerformDiscovery:459 Start scan\n"));
    EXPECT_THAT(text,
                HasSubstr(std::string("]BTPerformDiscovery:492    Saw device ") + OrganizerText + "\n"));
    EXPECT_THAT(text, HasSubstr("[Bluetooth]QuerySDP Enter\n"));
    EXPECT_THAT(text, HasSubstr("]QuerySDP:376 SDP lookup\n"));
    EXPECT_THAT(text, HasSubstr("[Bluetooth]QuerySDP Exit\n"));
}

// A new device that reports an empty name is stored as "Unknown".
TEST_F(InquiryTest, FirstSightingWithoutNameKeepsUnknown) {
    Platform->Inquiry = {{Sighting(Organizer, "", 0x20C)}};
    EXPECT_TRUE(BTPerformDiscovery());
    EXPECT_EQ(Snapshot(Session.List(), OrganizerText).Name, "Unknown");
}

TEST_F(InquiryTest, NameOfAnyBytesIsStoredUnchanged) {
    // The explicit length keeps all seven bytes, which are not valid UTF-8, and the name must come
    // back byte for byte without any conversion.
    const std::string name("\xFF\x01\x7F\x80\x81 \xE9", 7);
    Platform->Inquiry = {{Sighting(Organizer, name, 0x20C)}};
    EXPECT_TRUE(BTPerformDiscovery());
    EXPECT_EQ(Snapshot(Session.List(), OrganizerText).Name, name);
}

// A count that reached the largest 32-bit value stays there: counting on would overflow.
TEST_F(InquiryTest, SightingCountStaysAtItsLargestValue) {
    // Store gives the device a count of 4 and a stored location, and sets LastSeen ten seconds
    // earlier.
    Store(OrganizerText, Start - 10);
    {
        TDeviceListLock lock(Session.List());
        // The count is changed only under the list's lock.
        Session.List().FindDevice(OrganizerText)->SeenCount = 2147483647;
    }
    Platform->Inquiry = {{Sighting(Organizer, "Organizer", 0x20C)}};
    EXPECT_TRUE(BTPerformDiscovery());
    EXPECT_EQ(Snapshot(Session.List(), OrganizerText).SeenCount, 2147483647);
}

// A second pass one second later raises the count and LastSeen but leaves FirstSeen alone; there
// is no second announcement and no second query.
TEST_F(InquiryTest, SameDeviceASecondLaterIsCountedButNotAnnouncedOrQueried) {
    Platform->Inquiry = {{Sighting(Organizer, "Organizer", 0x20C)}};
    EXPECT_TRUE(BTPerformDiscovery());
    Clock.Set(Start + 1);
    EXPECT_TRUE(BTPerformDiscovery());

    const TBTDevice device = Snapshot(Session.List(), OrganizerText);
    EXPECT_EQ(device.SeenCount, 2);
    EXPECT_EQ(device.FirstSeen, Start);
    EXPECT_EQ(device.LastSeen, Start + 1);
    EXPECT_EQ(Session.List().Count(), 1);
    EXPECT_EQ(ServiceBegins().size(), 1u);
    const auto calls = Platform->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("new device")), 1);
}

struct TRequeryCase {
    // The seconds between the stored LastSeen and the start of the pass.
    std::int64_t Absence;
    bool Queried;
};

class RequeryTest : public InquiryTest, public ::testing::WithParamInterface<TRequeryCase> {};

TEST_P(RequeryTest, ReturningDeviceIsQueriedOnlyAfterMoreThanFiveMinutes) {
    // The stored time is Start minus Absence, cast back to the 32-bit field.
    Store(OrganizerText, std::int32_t(Start - GetParam().Absence));
    Platform->Inquiry = {{Sighting(Organizer, "Organizer", 0x20C)}};

    EXPECT_TRUE(BTPerformDiscovery());

    EXPECT_EQ(ServiceBegins().size(), GetParam().Queried ? 1u : 0u)
        << "absent " << GetParam().Absence << " s";
    const TBTDevice device = Snapshot(Session.List(), OrganizerText);
    // The stored count of 4 plus this sighting gives 5. The location is replaced by the session's,
    // and the name is replaced by the reported one.
    EXPECT_EQ(device.SeenCount, 5);
    EXPECT_EQ(device.LastSeen, Start);
    EXPECT_EQ(device.Location, "Lab");
    const auto calls = Platform->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("new device")), 0)
        << "a known device is not new";
}

// 300 seconds is not enough and 301 is, so the rule is strictly more than five minutes. A LastSeen
// 50 seconds in the future is not queried. The last case stores INT32_MIN, the oldest time that
// fits, so the absence must be computed without overflow.
INSTANTIATE_TEST_SUITE_P(
    Absences, RequeryTest,
    ::testing::Values(TRequeryCase{1, false}, TRequeryCase{300, false}, TRequeryCase{301, true},
                      TRequeryCase{-50, false},
                      TRequeryCase{std::int64_t(Start) - std::numeric_limits<std::int32_t>::min(), true}));

struct TNameCase {
    std::string Reported;
    std::string Kept;
};

class NameTest : public InquiryTest, public ::testing::WithParamInterface<TNameCase> {};

// An empty reported name keeps the stored "Stored"; a non-empty one replaces it.
TEST_P(NameTest, EmptyNameKeepsTheStoredOne) {
    Store(OrganizerText, Start - 10);
    Platform->Inquiry = {{Sighting(Organizer, GetParam().Reported, 0x20C)}};
    EXPECT_TRUE(BTPerformDiscovery());
    EXPECT_EQ(Snapshot(Session.List(), OrganizerText).Name, GetParam().Kept);
}

INSTANTIATE_TEST_SUITE_P(Names, NameTest,
                         ::testing::Values(TNameCase{"", "Stored"}, TNameCase{"Renamed", "Renamed"}));

struct TClassCase {
    std::uint32_t ClassOfDevice;
    std::int32_t Major;
    std::int32_t Minor;
};

class ClassTest : public InquiryTest, public ::testing::WithParamInterface<TClassCase> {};

TEST_P(ClassTest, MajorAndMinorComeFromTheirBitsOnly) {
    Platform->Inquiry = {{Sighting(Organizer, "Organizer", GetParam().ClassOfDevice)}};
    EXPECT_TRUE(BTPerformDiscovery());
    const TBTDevice device = Snapshot(Session.List(), OrganizerText);
    EXPECT_EQ(device.MajorClass(), GetParam().Major) << std::hex << GetParam().ClassOfDevice;
    EXPECT_EQ(device.MinorClass(), GetParam().Minor) << std::hex << GetParam().ClassOfDevice;
}

// Bits outside the class fields (0xFFE20C) and the two low format bits (0x20F) do not change the
// result. 0x1FFC fills both fields to 31 and 63, and 0 gives 0 and 0.
INSTANTIATE_TEST_SUITE_P(Words, ClassTest,
                         ::testing::Values(TClassCase{0x20C, 2, 3}, TClassCase{0xFFE20C, 2, 3},
                                           TClassCase{0x20F, 2, 3}, TClassCase{0x1FFC, 31, 63},
                                           TClassCase{0, 0, 0}));

// Each device is logged, announced and queried before the next result is read, and the list keeps
// them in the order found.
TEST_F(InquiryTest, TwoNewDevicesAreAnnouncedAndQueriedInTheOrderFound) {
    Platform->Inquiry = {{Sighting(Organizer, "Organizer", 0x20C)}, {Sighting(Headset, "Headset", 0x240404)}};
    Platform->Services[OrganizerText] = {};
    Platform->Services[HeadsetText] = {};

    EXPECT_TRUE(BTPerformDiscovery());

    std::vector<std::string> announcements;
    for (const std::string& call : Platform->Calls())
        if (call.rfind("log", 0) == 0 || call == "new device" || call.rfind("ServiceBegin", 0) == 0)
            announcements.push_back(call);
    EXPECT_THAT(announcements, ElementsAre(std::string("log Found new device: ") + OrganizerText,
                                           "new device", std::string("ServiceBegin ") + OrganizerText,
                                           std::string("log Found new device: ") + HeadsetText, "new device",
                                           std::string("ServiceBegin ") + HeadsetText));
    TDeviceListLock lock(Session.List());
    ASSERT_EQ(Session.List().Count(), 2);
    EXPECT_EQ(Session.List().GetDevice(0).Address, OrganizerText);
    EXPECT_EQ(Session.List().GetDevice(1).Address, HeadsetText);
}

TEST_F(InquiryTest, NoDeviceInRangeIsANormalEnd) {
    TTraceCapture trace(100);
    // leServiceNotFound from the start of the lookup means that nothing is in range. The pass
    // returns true without calling InquiryNext or InquiryEnd.
    Platform->InquiryBeginError = leServiceNotFound;

    EXPECT_TRUE(BTPerformDiscovery());

    EXPECT_EQ(Session.List().Count(), 0);
    EXPECT_THAT(Platform->Calls(), ElementsAre("InquiryBegin"));
    EXPECT_THAT(trace.Text(), HasSubstr("]BTPerformDiscovery:467 No devices found \n"));
}

// The scan trace lines are written at capture level 100 but not at level 99.
TEST_F(InquiryTest, TraceBelowItsLevelWritesNothing) {
    TTraceCapture trace(99);
    Platform->Inquiry = {{Sighting(Organizer, "Organizer", 0x20C)}};
    EXPECT_TRUE(BTPerformDiscovery());
    EXPECT_THAT(trace.Text(), Not(HasSubstr("Start scan")));
    EXPECT_THAT(trace.Text(), Not(HasSubstr("Saw device")));
}

TEST_F(InquiryTest, TerminationRequestStopsBeforeTheNextResult) {
    // The first poll answers false and the second answers true, so one result is read, and
    // InquiryEnd is still called.
    Host.PollsBeforeTermination = 1;
    Platform->Inquiry = {{Sighting(Organizer, "Organizer", 0x20C)}, {Sighting(Headset, "Headset", 0x240404)}};

    EXPECT_TRUE(BTPerformDiscovery());

    EXPECT_EQ(Session.List().Count(), 1);
    const auto calls = Platform->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("InquiryNext")), 1);
    EXPECT_EQ(calls.back(), "InquiryEnd");
    EXPECT_EQ(Platform->OpenLookups(), 0);
}

// Closing the program interrupts a query that waits for the device: the pass ends as stopped, without
// a failure to log, and reads no further result.
TEST_F(InquiryTest, QueryInterruptedByTheTerminationRequestEndsThePassNormally) {
    Platform->Inquiry = {{Sighting(Organizer, "Organizer", 0x20C)}, {Sighting(Headset, "Headset", 0x240404)}};
    // leOperationAborted from the query, together with the termination request, ends the pass as
    // true instead of raising.
    Platform->Services[OrganizerText] = {leOperationAborted, {}};
    Host.PollsBeforeTermination = 1;

    EXPECT_TRUE(BTPerformDiscovery());

    const auto calls = Platform->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("InquiryNext")), 1);
    EXPECT_EQ(calls.back(), "InquiryEnd");
}

// One failure row of the pass: what the script does, the message raised, and the addresses recorded.
struct TFailureCase {
    const char* Name;
    // Changes the default script of two sightings, in which only the first device has services,
    // before the pass runs.
    std::function<void(TScriptedPlatform&)> Script;
    std::string Message;
    // Addresses in list order that the pass must have kept despite the failure.
    std::vector<std::string> Recorded;
};

class InquiryFailureTest : public InquiryTest, public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(InquiryFailureTest, FailureEndsThePassAndKeepsWhatWasRecorded) {
    Platform->Inquiry = {{Sighting(Organizer, "Organizer", 0x20C)}, {Sighting(Headset, "Headset", 0x240404)}};
    Platform->Services[OrganizerText] = {};
    GetParam().Script(*Platform);

    // Each message is a description, a blank line and then "Error: " with the system text, or with
    // the decimal number when the code has no text.
    try {
        BTPerformDiscovery();
        ADD_FAILURE() << "no failure raised";
    } catch (const EOrvelleError& error) {
        EXPECT_EQ(error.what(), GetParam().Message);
    }

    // The lookup is ended even when the pass fails.
    EXPECT_EQ(Platform->OpenLookups(), 0) << "every lookup and converter is ended";
    std::vector<std::string> recorded;
    TDeviceListLock lock(Session.List());
    for (int i = 0; i < Session.List().Count(); ++i)
        recorded.push_back(Session.List().GetDevice(i).Address);
    EXPECT_EQ(recorded, GetParam().Recorded);
}

const std::string DeadNetwork = "A socket operation encountered a dead network.\r\n";

INSTANTIATE_TEST_SUITE_P(
    Rows, InquiryFailureTest,
    ::testing::Values(
        TFailureCase{"BeginFails",
                     [](TScriptedPlatform& p) { p.InquiryBeginError = leNetworkDown; },
                     "Unable to start device lookup.\n\nError: " + DeadNetwork,
                     {}},
        TFailureCase{"BeginFailsWithUnknownNumber",
                     [](TScriptedPlatform& p) { p.InquiryBeginError = 4000000000u; },
                     "Unable to start device lookup.\n\nError: 4000000000",
                     {}},
        TFailureCase{"NextFails",
                     [](TScriptedPlatform& p) {
                         // The second result fails, so the first device has already been recorded.
                         p.Inquiry[1] = {TInquiryResult{}, leNetworkDown};
                     },
                     "Unable to read device information.\n\nError: " + DeadNetwork,
                     {OrganizerText}},
        TFailureCase{"ResultLargerThanTheBuffer",
                     [](TScriptedPlatform& p) { p.Inquiry[1].Result.Name = std::string(900, 'n'); },
                     "Unable to read device information.\n\nError: The data area passed to a system call is "
                     "too small.\r\n",
                     {OrganizerText}},
        TFailureCase{"NoSocket",
                     [](TScriptedPlatform& p) { p.OpenConverterError = leNetworkDown; },
                     "Unable to get Bluetooth socket.\n\nError: " + DeadNetwork,
                     {}},
        TFailureCase{"NoProtocolInformation",
                     [](TScriptedPlatform& p) { p.ProtocolInformationError = leNetworkDown; },
                     "Unable to get protocol information for Bluetooth socket.\n\nError: " + DeadNetwork,
                     {}},
        TFailureCase{"ResultWithoutAddress",
                     [](TScriptedPlatform& p) { p.Inquiry[1].Result.RemoteAddressLength = 0; },
                     "Unable to convert address to string.\n\nError: The parameter is incorrect.\r\n",
                     {OrganizerText}},
        TFailureCase{"QueryFails",
                     [](TScriptedPlatform& p) { p.Services[OrganizerText].BeginError = leNetworkDown; },
                     "Unable to fetch service information.\n\nError: " + DeadNetwork,
                     {OrganizerText}}),
    [](const auto& row) { return std::string(row.param.Name); });

// A failed query ends the pass before the next InquiryNext, but the first device's sighting stays
// counted.
TEST_F(InquiryTest, QueryFailureLosesTheRestOfThePass) {
    Platform->Inquiry = {{Sighting(Organizer, "Organizer", 0x20C)}, {Sighting(Headset, "Headset", 0x240404)}};
    Platform->Services[OrganizerText] = {leNetworkDown, {}};
    EXPECT_THROW(BTPerformDiscovery(), EOrvelleError);
    const auto calls = Platform->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("InquiryNext")), 1);
    EXPECT_EQ(Snapshot(Session.List(), OrganizerText).SeenCount, 1)
        << "the record was updated before the query";
}

// The log hand-over throws, yet the announcement and the query still run. The pass then ends with
// InquiryEnd instead of reading on, and the save failure is raised at the end.
TEST_F(InquiryTest, FailingLogHandOverStillSoundsAndQueriesThenEndsThePass) {
    const std::string saveFailure = "Cannot open file /nowhere/Orvelle.dat";
    Host.LogFailure = saveFailure;
    Platform->Inquiry = {{Sighting(Organizer, "Organizer", 0x20C)}, {Sighting(Headset, "Headset", 0x240404)}};
    Platform->Services[OrganizerText] = {0, {{std::string("\x35\x00", 2)}}};

    try {
        BTPerformDiscovery();
        ADD_FAILURE() << "the save failure was not raised";
    } catch (const EOrvelleError& error) {
        EXPECT_EQ(error.what(), saveFailure);
    }

    EXPECT_THAT(Platform->Calls(), ElementsAre("InquiryBegin", "InquiryNext",
                                               std::string("log Found new device: ") + OrganizerText,
                                               "new device", std::string("ServiceBegin ") + OrganizerText,
                                               "ServiceNext", "ServiceNext", "ServiceEnd", "InquiryEnd"));
    // One record is stored from the single scripted service record.
    EXPECT_EQ(Snapshot(Session.List(), OrganizerText).RawSDPRecords.size(), 1u);
    EXPECT_EQ(Platform->OpenLookups(), 0);
}

// When both the log hand-over and the query fail, the log failure comes first and is the one
// raised. The query failure is only written as an ERROR trace line, which even level 1 captures.
TEST_F(InquiryTest, FirstFailureOfANewDeviceIsRaisedAndALaterOneTraced) {
    TTraceCapture trace(1);
    Host.LogFailure = "Cannot open file /nowhere/Orvelle.dat";
    Platform->Inquiry = {{Sighting(Organizer, "Organizer", 0x20C)}};
    Platform->Services[OrganizerText] = {leNetworkDown, {}};

    try {
        BTPerformDiscovery();
        ADD_FAILURE() << "no failure raised";
    } catch (const EOrvelleError& error) {
        EXPECT_EQ(error.what(), Host.LogFailure);
    }

    EXPECT_THAT(trace.Text(),
                HasSubstr("]BTPerformDiscovery:509 ERROR: Unable to fetch service information.\n\n"
                          "Error: " +
                          DeadNetwork + "\n"));
}

TEST_F(InquiryTest, PassWithoutHostOrPlatformIsAFailure) {
    // Without a discovery host, the pass throws instead of running.
    SetDiscoveryHost(nullptr);
    EXPECT_THROW(BTPerformDiscovery(), EOrvelleError);
    // The host is put back so that the second throw comes only from the missing platform.
    SetDiscoveryHost(&Host);
    SetPlatform(nullptr);
    EXPECT_THROW(BTPerformDiscovery(), EOrvelleError);
}

} // namespace
} // namespace orvelle::test
