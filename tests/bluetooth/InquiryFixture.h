// The fixture of the inquiry pass tests: a scripted platform, a session and a discovery host that
// records its hand-overs among the platform's calls.
#pragma once

#include "base/Errors.h"
#include "tests/support/BluetoothTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvelle::test {

// Records the hand-overs in the platform's record of calls, and checks at each that the list's lock
// is free, as the window's handlers need it.
class TRecordingHost : public TDiscoveryHost {
public:
    TRecordingHost(TScriptedPlatform& platform, TDeviceList& list) : FPlatform(platform), FList(list) {
        SetDiscoveryHost(this);
    }
    ~TRecordingHost() override { SetDiscoveryHost(nullptr); }

    // The number of IsTerminated polls answered false before the request arrives; -1 for never.
    int PollsBeforeTermination = -1;
    // When set, the log hand-over raises it after it is recorded, as the window does when it cannot
    // save the session.
    std::string LogFailure;

    bool IsTerminated() override { return PollsBeforeTermination >= 0 && FPolls++ >= PollsBeforeTermination; }
    void LogMessage(const std::string& text) override {
        EXPECT_TRUE(LockIsFree(FList)) << "lock held while logging " << text;
        FPlatform.Note("log " + text);
        if (!LogFailure.empty())
            throw EOrvelleError(LogFailure);
    }
    void NewDeviceFound() override {
        EXPECT_TRUE(LockIsFree(FList)) << "lock held while announcing a new device";
        FPlatform.Note("new device");
    }
    void DeviceListChanged() override {
        EXPECT_TRUE(LockIsFree(FList)) << "lock held while asking for a rebuild";
        FPlatform.Note("list changed");
    }

private:
    TScriptedPlatform& FPlatform;
    TDeviceList& FList;
    int FPolls = 0;
};

class InquiryTest : public ::testing::Test {
protected:
    InquiryTest() : FInstalled(Platform), Host(*Platform, Session.List()) {}

    TBTDevice& Store(const std::string& address, std::int32_t lastSeen) {
        TDeviceListLock lock(Session.List());
        TBTDevice& device = Session.List().AddDevice(address);
        device.Name = "Stored";
        device.LastSeen = lastSeen;
        device.SeenCount = 4;
        device.Location = "Elsewhere";
        return device;
    }

    std::vector<std::string> ServiceBegins() {
        std::vector<std::string> begins;
        for (const std::string& call : Platform->Calls())
            if (call.rfind("ServiceBegin", 0) == 0)
                begins.push_back(call);
        return begins;
    }

    TTestClock Clock{Start};
    TTestSession Session;
    std::shared_ptr<TScriptedPlatform> Platform = std::make_shared<TScriptedPlatform>();
    TInstalledPlatform FInstalled;
    TRecordingHost Host;
};

} // namespace orvelle::test
