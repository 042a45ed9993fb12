// The service query over a scripted platform: what it stores, what it keeps, its failures and its
// trace lines.
#include "base/Errors.h"
#include "bluetooth/BTInterface.h"
#include "tests/support/BluetoothTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace orvelle::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The fixture stores one device under this address text, so Records() and every expectation below
// refer to it.
const std::string Address = "(00:0A:3A:54:12:34)";
// The three records are given explicit lengths, so their zero bytes stay part of the string.
const std::string First("\x35\x03\x09\x00\x00", 5);
const std::string Second("\x35\x05\x09\x01\x00\x25\x00", 7);
const std::string Third("\x35\x00", 2);
// Each test starts with this record stored, which shows whether a query replaced the records or
// kept them.
const std::string Old = "old record";

class ServiceQueryTest : public ::testing::Test {
protected:
    // Under the list lock the device is added with Old. Every list change notification after that
    // is counted in Changes.
    ServiceQueryTest() : FInstalled(Platform) {
        TDeviceListLock lock(Session.List());
        Session.List().AddDevice(Address).RawSDPRecords = {Old};
        Session.List().SetChangeCallback([this] { ++Changes; });
    }

    std::vector<std::string> Records() { return Snapshot(Session.List(), Address).RawSDPRecords.Items(); }

    TTestSession Session;
    std::shared_ptr<TScriptedPlatform> Platform = std::make_shared<TScriptedPlatform>();
    // Members are initialized in declaration order, so this must stay after Platform: its
    // constructor receives Platform.
    TInstalledPlatform FInstalled;
    int Changes = 0;
};

// Three results give three stored records and three notifications, and Old is gone.
TEST_F(ServiceQueryTest, RecordsReplaceTheStoredOnesInTheOrderReceived) {
    TTraceCapture trace(1);
    Platform->Services[Address] = {0, {{First}, {Second}, {Third}}};

    QuerySDP(Address);

    EXPECT_THAT(Records(), ElementsAre(First, Second, Third));
    EXPECT_EQ(Changes, 3);
    EXPECT_EQ(Platform->OpenLookups(), 0);
    EXPECT_THAT(trace.Text(), HasSubstr("[Bluetooth]QuerySDP Enter\n"));
    EXPECT_THAT(trace.Text(), HasSubstr("[Bluetooth]QuerySDP Exit\n"));
    // Trace level 1 shows Enter and Exit, while the lookup lines need level 100.
    EXPECT_THAT(trace.Text(), Not(HasSubstr("SDP lookup"))) << "written from level 100 on";
}

TEST_F(ServiceQueryTest, ResultWithoutRecordIsSkipped) {
    // A result that carries no record is skipped without a notification. Three results therefore
    // give two records and a count of 2.
    Platform->Services[Address] = {0, {{First}, {std::nullopt}, {Second}}};
    QuerySDP(Address);
    EXPECT_THAT(Records(), ElementsAre(First, Second));
    EXPECT_EQ(Changes, 2);
}

// An empty lookup still clears Old, even though no notification is raised.
TEST_F(ServiceQueryTest, LookupWithoutResultsLeavesNoRecordsAndNoNotification) {
    Platform->Services[Address] = {0, {}};
    QuerySDP(Address);
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(Changes, 0);
}

TEST_F(ServiceQueryTest, DeviceThatAdvertisesNothingKeepsItsRecords) {
    TTraceCapture trace(50);
    // A begin that reports leServiceNotFound counts as a device without services. Old stays,
    // nothing is raised, ServiceEnd is not called and no Exit line is written.
    Platform->Services[Address] = {leServiceNotFound, {}};

    QuerySDP(Address);

    EXPECT_THAT(Records(), ElementsAre(Old));
    EXPECT_EQ(Changes, 0);
    EXPECT_THAT(Platform->Calls(), ElementsAre("ServiceBegin " + Address));
    EXPECT_THAT(trace.Text(), HasSubstr("]QuerySDP:383 No services advertised by device\n"));
    EXPECT_THAT(trace.Text(), HasSubstr("QuerySDP Enter\n"));
    EXPECT_THAT(trace.Text(), Not(HasSubstr("QuerySDP Exit")));
}

// The 7-byte record must keep all 7 bytes in storage.
TEST_F(ServiceQueryTest, RecordsWithNulBytesAreStoredWhole) {
    const std::string withNul("\x35\x05\x09\x00\x00\x08\x00", 7);
    Platform->Services[Address] = {0, {{withNul}}};
    QuerySDP(Address);
    ASSERT_THAT(Records(), ElementsAre(withNul));
    EXPECT_EQ(Records()[0].size(), 7u);
}

struct TQueryFailureCase {
    const char* Name;
    // Script is what the platform answers, and Kept is the record list expected after the failure.
    TScriptedPlatform::TServiceScript Script;
    std::string Message;
    std::vector<std::string> Kept;
};

class ServiceQueryFailureTest : public ServiceQueryTest,
                                public ::testing::WithParamInterface<TQueryFailureCase> {};

// Every row must raise EOrvelleError with exactly Message, leave Kept stored and still close the
// lookup.
TEST_P(ServiceQueryFailureTest, FailureIsRaisedAndTheLookupEnded) {
    TTraceCapture trace(1);
    Platform->Services[Address] = GetParam().Script;
    try {
        QuerySDP(Address);
        ADD_FAILURE() << "no failure raised";
    } catch (const EOrvelleError& error) {
        EXPECT_EQ(error.what(), GetParam().Message);
    }
    EXPECT_EQ(Records(), GetParam().Kept);
    EXPECT_EQ(Platform->OpenLookups(), 0);
    EXPECT_THAT(trace.Text(), Not(HasSubstr("QuerySDP Exit")));
}

// Each row's message is this prefix followed by the platform's text for its error.
const std::string FetchFailed = "Unable to fetch service information.\n\nError: ";

// When the begin fails, Old stays. When a later call fails, First has already replaced Old. The
// 1900-byte record does not fit the buffer QuerySDP passes, which surfaces as
// leInsufficientBuffer.
INSTANTIATE_TEST_SUITE_P(
    Rows, ServiceQueryFailureTest,
    ::testing::Values(
        TQueryFailureCase{"BeginFails", {leTimedOut, {}}, FetchFailed + LastErrorText(leTimedOut), {Old}},
        TQueryFailureCase{"NextFails",
                          {0, {{First}, {std::nullopt, leNetworkDown}, {Second}}},
                          FetchFailed + LastErrorText(leNetworkDown),
                          {First}},
        TQueryFailureCase{"RecordLargerThanTheBuffer",
                          {0, {{First}, {std::string(1900, 'x')}}},
                          FetchFailed + LastErrorText(leInsufficientBuffer),
                          {First}}),
    [](const auto& row) { return std::string(row.param.Name); });

TEST_F(ServiceQueryTest, DeviceDeletedWhileItsQueryRunsIsAFailure) {
    Platform->Services[Address] = {0, {{First}, {Second}, {Third}}};
    int results = 0;
    // The hook runs before each next call. On the second call it deletes index 0, the only device,
    // so First is stored and the following record finds no device.
    Platform->BeforeServiceNext = [&](const std::string&) {
        if (++results == 2) {
            TDeviceListLock lock(Session.List());
            Session.List().Delete(0);
        }
    };

    try {
        QuerySDP(Address);
        ADD_FAILURE() << "no failure raised";
    } catch (const EOrvelleError& error) {
        EXPECT_EQ(error.what(), "Unable to find device to record SDP results: " + Address);
    }
    EXPECT_EQ(Changes, 2) << "the record stored before the deletion, and the failed one";
    // The lookup is ended even on this failure, and ServiceEnd is the last platform call.
    EXPECT_EQ(Platform->OpenLookups(), 0);
    EXPECT_EQ(Platform->Calls().back(), "ServiceEnd");
}

// The address is not in the list, but with no results nothing needs a device. No failure is raised
// and the stored device keeps Old.
TEST_F(ServiceQueryTest, DeviceMissingAtTheStartIsNoFailureUntilARecordArrives) {
    Platform->Services["(11:22:33:44:55:66)"] = {0, {}};
    EXPECT_NO_THROW(QuerySDP("(11:22:33:44:55:66)"));
    EXPECT_THAT(Records(), ElementsAre(Old));
}

} // namespace
} // namespace orvelle::test
