// The discovery thread headless: its hand-overs in order, its pauses, its failures and its stopping,
// with the queue dispatcher pumped by the test and pauses that take no time.
#include "scan/DiscoveryThread.h"
#include "base/Errors.h"
#include "bluetooth/simulated/SimulatedRadio.h"
#include "scan/QueueDispatcher.h"
#include "tests/support/BluetoothTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace orvelle::test {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The window's side: records every hand-over, on the test thread that serves them.
class TRecordingWindow : public TDiscoveryWindow, public TSoundPlayer {
public:
    // Every hand-over in the order it was served, as "log TEXT", "sound FILE", "list changed" or
    // "scan indicator"; the tests compare the first few entries with ElementsAre.
    std::vector<std::string> Events;
    // Raised by AddLogLine when set: the window failing to save the session, say.
    std::function<void(const std::string&)> OnLogLine;
    std::function<void()> OnScanIndicator;

    // The line is recorded before OnLogLine runs, so a hook that throws or terminates the thread
    // still leaves its entry in Events.
    void AddLogLine(const std::string& text) override {
        Events.push_back("log " + text);
        if (OnLogLine)
            OnLogLine(text);
    }
    void DeviceListChanged() override { Events.push_back("list changed"); }
    // As with the log, the entry is recorded before the hook, so a throwing indicator still counts
    // in Count.
    void StartScanIndicator() override {
        Events.push_back("scan indicator");
        if (OnScanIndicator)
            OnScanIndicator();
    }
    void PlaySound(const std::string& fileName) override { Events.push_back("sound " + fileName); }

    // Counts only whole, exact entries, so Count("scan indicator") is not fooled by log lines that
    // contain the text.
    long Count(const std::string& event) const { return std::count(Events.begin(), Events.end(), event); }
};

// Pauses that take no time: each is recorded and moves the clock on by its length. HOOK, set before
// the thread starts, runs on the discovery thread after each pause is recorded.
class TInstantPauses {
public:
    // The clock reads Start plus the paused time in whole seconds: after pauses of 5000 and 1000
    // ms it reads Start + 6.
    TInstantPauses() {
        SetClock([this]() -> std::int32_t { return std::int32_t(Start + FMillis.load() / 1000); });
    }
    // The clock lambda captures this, so it is replaced by an empty function before this object
    // goes away.
    ~TInstantPauses() { SetClock({}); }
    // Copies are deleted because the installed clock would still read the original's counter.
    TInstantPauses(const TInstantPauses&) = delete;
    TInstantPauses& operator=(const TInstantPauses&) = delete;

    // Not guarded: set it before the thread starts, since the pause function reads it on the
    // discovery thread.
    std::function<void(std::chrono::milliseconds)> Hook;

    // The returned callable captures this and must not outlive the object.
    TDiscoveryThread::TPause Function() {
        return [this](std::chrono::milliseconds pause) {
            {
                // The list is also read by the test thread through Pauses, hence the lock; the
                // millisecond counter is atomic instead.
                std::lock_guard lock(FMutex);
                FPauses.push_back(pause.count());
            }
            // The clock moves on before Hook runs, so a hook already sees the time after its
            // pause.
            FMillis += pause.count();
            if (Hook)
                Hook(pause);
        };
    }
    // Returns a copy taken under the lock, so the caller can iterate it while the thread keeps
    // adding pauses.
    std::vector<long> Pauses() {
        std::lock_guard lock(FMutex);
        return FPauses;
    }

private:
    std::atomic<std::int64_t> FMillis{0};
    std::mutex FMutex;
    std::vector<long> FPauses;
};

class DiscoveryThreadTest : public ::testing::Test {
protected:
    // Platform is declared before FInstalled, so it is already built when passed here.
    DiscoveryThreadTest() : FInstalled(Platform) {}

    // Starts the thread, serves its hand-overs until DONE holds, then stops it and waits for it.
    void RunUntil(const std::function<bool()>& done) {
        // false starts the thread at once, unlike RunToTheEnd's true; its hand-overs wait until
        // ServeUntil serves them on this thread.
        TDiscoveryThread thread(false, Dispatcher, Window, Window, Pauses.Function());
        // Building the thread registers it as the discovery host; the host is cleared again when
        // the thread is destroyed.
        EXPECT_EQ(DiscoveryHost(), &thread);
        // ServeUntil gives false after 20 seconds without DONE holding; the thread is still
        // stopped below either way.
        EXPECT_TRUE(Dispatcher.ServeUntil(done, 20s)) << "gave up waiting";
        thread.Terminate();
        thread.WaitFor();
    }

    // Starts the thread and waits for it to end by itself, through a Terminate from the hooks.
    void RunToTheEnd() {
        TDiscoveryThread thread(true, Dispatcher, Window, Window, Pauses.Function());
        // Set before Resume so the hooks can reach the thread from its very first pass.
        Terminator = &thread;
        thread.Resume();
        // Nothing else serves the dispatcher here, so the hand-overs in Window.Events are served
        // while WaitFor waits.
        thread.WaitFor();
        Terminator = nullptr;
    }

    // Lets the thread fail COUNT passes, then asks it to terminate; the result counts the failures.
    const int& TerminateAfterFailures(int count) {
        // Only FailurePause pauses are counted; with COUNT 3 the thread fails three passes and
        // then ends by itself.
        Pauses.Hook = [this, count](std::chrono::milliseconds pause) {
            if (pause == FailurePause && ++Failures == count)
                Terminator.load()->Terminate();
        };
        // A reference to the member, so a count taken after RunToTheEnd includes every failure the
        // hook saw.
        return Failures;
    }

    // One InquiryBegin per pass that was started, failed ones included.
    long Begins() {
        const auto calls = Platform->Calls();
        return std::count(calls.begin(), calls.end(), std::string("InquiryBegin"));
    }

    // Declared first, so it is destroyed last and its clock stays installed while the other
    // members go.
    TInstantPauses Pauses;
    TTestSession Session;
    std::shared_ptr<TScriptedPlatform> Platform = std::make_shared<TScriptedPlatform>();
    TInstalledPlatform FInstalled;
    TQueueDispatcher Dispatcher;
    TRecordingWindow Window;
    // Atomic because hooks read it on the discovery thread while RunToTheEnd writes it on the test
    // thread.
    std::atomic<TDiscoveryThread*> Terminator{nullptr};
    // Written only by the pause hook on the discovery thread and read after WaitFor has returned.
    int Failures = 0;
};

TEST_F(DiscoveryThreadTest, FirstSightingIsLoggedSoundedRebuiltThenQueried) {
    TTraceCapture trace(100);
    Platform->Inquiry = {{Sighting(Organizer, "Organizer", 0x20C)}};
    // One raw service record for the organizer, so the query after its first sighting stores
    // exactly one.
    Platform->Services[OrganizerText] = {0, {{std::string("\x35\x03\x09\x00\x00", 5)}}};

    // Two indicator starts mean two passes have ended, the second seeing the organizer again.
    RunUntil([this] { return Window.Count("scan indicator") >= 2; });

    ASSERT_GE(Window.Events.size(), 5u);
    // Only the first five events are fixed: the new device is logged, sounded and rebuilt, the
    // pass ends with its indicator, and the second pass, finding nothing new, adds only an
    // indicator.
    EXPECT_THAT(std::vector<std::string>(Window.Events.begin(), Window.Events.begin() + 5),
                ElementsAre(std::string("log Found new device: ") + OrganizerText,
                            std::string("sound ") + DefaultFoundSound, "list changed", "scan indicator",
                            "scan indicator"));
    const TBTDevice device = Snapshot(Session.List(), OrganizerText);
    EXPECT_EQ(device.RawSDPRecords.size(), 1u);
    EXPECT_GE(device.SeenCount, 2);
    const auto pauses = Pauses.Pauses();
    // Passes without a failure pause 1000 ms each, and no 5000 ms back-off appears.
    EXPECT_TRUE(std::all_of(pauses.begin(), pauses.end(), [](long pause) { return pause == 1000; }));
    EXPECT_THAT(trace.Text(), HasSubstr("]TDiscoveryThread::Execute:46 Starting discovery thread\n"));
    EXPECT_THAT(trace.Text(), HasSubstr("]TDiscoveryThread::Execute:55 Discovery\n"));
}

TEST_F(DiscoveryThreadTest, EmptyFoundSoundStillRequestsTheRebuild) {
    Session.State().FoundSound.clear();
    Platform->Inquiry = {{Sighting(Organizer, "Organizer", 0x20C)}};

    // With no sound file the sound hand-over is skipped, leaving three events in the same order.
    RunUntil([this] { return Window.Count("scan indicator") >= 1; });

    EXPECT_THAT(
        std::vector<std::string>(Window.Events.begin(), Window.Events.begin() + 3),
        ElementsAre(std::string("log Found new device: ") + OrganizerText, "list changed", "scan indicator"));
}

TEST_F(DiscoveryThreadTest, TwoNewDevicesAreHandedOverInTheOrderFound) {
    Session.State().FoundSound = "found.wav";
    // The headset has an empty name; it is still logged as new like the organizer.
    Platform->Inquiry = {{Sighting(Organizer, "Organizer", 0x20C)}, {Sighting(Headset, "", 0x240404)}};

    RunUntil([this] { return Window.Count("scan indicator") >= 1; });

    // Each device gets its log, sound and rebuild before the next result is handed over, and one
    // indicator closes the pass.
    EXPECT_THAT(std::vector<std::string>(Window.Events.begin(), Window.Events.begin() + 7),
                ElementsAre(std::string("log Found new device: ") + OrganizerText, "sound found.wav",
                            "list changed", std::string("log Found new device: ") + HeadsetText,
                            "sound found.wav", "list changed", "scan indicator"));
}

TEST_F(DiscoveryThreadTest, EveryPassWithoutFailureStartsTheScanIndicator) {
    // This error does not count as a failure: every event is an indicator start and passes keep
    // beginning.
    Platform->InquiryBeginError = leServiceNotFound;

    RunUntil([this] { return Window.Count("scan indicator") >= 3; });

    EXPECT_EQ(Window.Count("scan indicator"), long(Window.Events.size()));
    EXPECT_GE(Begins(), 3);
}

TEST_F(DiscoveryThreadTest, FailedPassIsLoggedWholeAndBacksOffSixSeconds) {
    TTraceCapture trace(1);
    Platform->InquiryBeginError = leNetworkDown;
    // The fixed text and the error's text are joined by a blank line, and this whole text goes to
    // the log and the trace.
    const std::string message = "Unable to start device lookup.\n\nError: " + LastErrorText(leNetworkDown);

    // Two events are two failed passes, each logged once.
    RunUntil([this] { return Window.Events.size() >= 2; });

    EXPECT_THAT(std::vector<std::string>(Window.Events.begin(), Window.Events.begin() + 2),
                ElementsAre("log " + message, "log " + message));
    const auto pauses = Pauses.Pauses();
    ASSERT_GE(pauses.size(), 2u);
    // A failed pass pauses 5000 then 1000 ms, six seconds in all, where a good pass pauses only
    // 1000.
    EXPECT_THAT(std::vector<long>(pauses.begin(), pauses.begin() + 2), ElementsAre(5000, 1000));
    EXPECT_THAT(trace.Text(), HasSubstr("]TDiscoveryThread::Execute:60 ERROR: " + message + "\n"));
}

TEST_F(DiscoveryThreadTest, TerminationDuringAPassStopsAtTheNextResult) {
    Platform->Inquiry = {{Sighting(Organizer, "Organizer", 0x20C)}, {Sighting(Headset, "Headset", 0x240404)}};
    // Terminates on the first log line, so the headset's result is never taken and the list keeps
    // one device.
    Window.OnLogLine = [this](const std::string&) { Terminator.load()->Terminate(); };

    RunToTheEnd();

    // Sound and rebuild still follow the request, then the pass ends with its indicator and one
    // 1000 ms pause.
    EXPECT_THAT(Window.Events,
                ElementsAre(std::string("log Found new device: ") + OrganizerText,
                            std::string("sound ") + DefaultFoundSound, "list changed", "scan indicator"));
    EXPECT_EQ(Session.List().Count(), 1);
    EXPECT_THAT(Pauses.Pauses(), ElementsAre(1000));
    // The lookup the pass opened is closed even though the pass ended early.
    EXPECT_EQ(Platform->OpenLookups(), 0);
}

// The window cannot save the session: the new device is still sounded and queried, and the save
// failure is logged and backed off from as every failed pass is.
TEST_F(DiscoveryThreadTest, NewDeviceWhileSavingFailsIsStillSoundedAndQueried) {
    const std::string saveFailure = "Cannot open file /nowhere/Orvelle.dat";
    Platform->Inquiry = {{Sighting(Organizer, "Organizer", 0x20C)}};
    Platform->Services[OrganizerText] = {0, {{std::string("\x35\x00", 2)}}};
    // Every log hand-over throws, the line for the new device included.
    Window.OnLogLine = [&](const std::string&) { throw EOrvelleError(saveFailure); };
    TerminateAfterFailures(1);

    RunToTheEnd();

    // After the first log throws, sound and rebuild still run; the pass then fails with no
    // indicator, and the log of its failure is recorded before throwing again.
    EXPECT_THAT(Window.Events,
                ElementsAre(std::string("log Found new device: ") + OrganizerText,
                            std::string("sound ") + DefaultFoundSound, "list changed", "log " + saveFailure));
    // The service query still ran despite the failed log.
    EXPECT_EQ(Snapshot(Session.List(), OrganizerText).RawSDPRecords.size(), 1u);
    EXPECT_THAT(Pauses.Pauses(), ElementsAre(5000, 1000));
}

TEST_F(DiscoveryThreadTest, TerminationDuringTheBackOffWaitsForBothPauses) {
    Platform->InquiryBeginError = leNetworkDown;
    // Terminating in the first back-off pause still leaves the 1000 ms pause to be taken, and no
    // further pass begins.
    Pauses.Hook = [this](std::chrono::milliseconds pause) {
        if (pause == FailurePause)
            Terminator.load()->Terminate();
    };

    RunToTheEnd();

    EXPECT_THAT(Pauses.Pauses(), ElementsAre(5000, 1000));
    EXPECT_EQ(Begins(), 1);
}

// The real pauses (no pause function given) end as soon as the thread is asked to terminate: closing
// the program right after a failed pass must not wait out the six-second back-off.
TEST_F(DiscoveryThreadTest, TerminationCutsTheRealBackOffShort) {
    Platform->InquiryBeginError = leNetworkDown;
    // No pause function, so the thread waits with its own pauses in real time.
    TDiscoveryThread thread(false, Dispatcher, Window, Window);
    // The first log line is the failure, after which the thread goes into its back-off.
    ASSERT_TRUE(Dispatcher.ServeUntil([this] { return !Window.Events.empty(); }, 20s));

    const auto asked = std::chrono::steady_clock::now();
    thread.Terminate();
    thread.WaitFor();

    // Three seconds is half the six-second back-off, so passing shows the wait was cut short.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 3s);
    EXPECT_EQ(Begins(), 1);
}

TEST_F(DiscoveryThreadTest, WaitingServesTheHandOversThatTheEndingPassMakes) {
    Platform->Inquiry = {{Sighting(Organizer, "Organizer", 0x20C)}};
    {
        // Leaving this block destroys the thread while its first hand-over is still unserved; the
        // events below show the ending pass's hand-overs were all served.
        TDiscoveryThread thread(false, Dispatcher, Window, Window, Pauses.Function());
        // Nobody serves yet, so once the first result is read the pass stops in its first hand-over,
        // the log line, and the termination request reaches it only after that.
        const auto firstResultRead = [this] {
            const auto calls = Platform->Calls();
            return std::find(calls.begin(), calls.end(), "InquiryNext") != calls.end();
        };
        // Polls the platform's call record every millisecond until the first result has been read.
        while (!firstResultRead())
            std::this_thread::sleep_for(1ms);
        thread.Terminate();
    }
    EXPECT_EQ(DiscoveryHost(), nullptr);
    EXPECT_EQ(Begins(), 1);
    EXPECT_THAT(Window.Events,
                ElementsAre(std::string("log Found new device: ") + OrganizerText,
                            std::string("sound ") + DefaultFoundSound, "list changed", "scan indicator"));
}

// A platform call that waits on a device polls the thread's termination descriptor with its socket.
TEST_F(DiscoveryThreadTest, TerminationMakesTheDescriptorReadable) {
    TDiscoveryThread thread(true, Dispatcher, Window, Window, Pauses.Function());
    // The suspended thread already has its descriptor; a zero timeout makes poll return at once, 0
    // before Terminate and 1 after.
    pollfd entry{thread.TerminationDescriptor(), POLLIN, 0};
    EXPECT_EQ(poll(&entry, 1, 0), 0);
    thread.Terminate();
    EXPECT_EQ(poll(&entry, 1, 0), 1);
}

TEST_F(DiscoveryThreadTest, SuspendedThreadRunsNothingUntilResumed) {
    { TDiscoveryThread thread(true, Dispatcher, Window, Window, Pauses.Function()); }
    EXPECT_TRUE(Platform->Calls().empty());
    EXPECT_TRUE(Window.Events.empty());
}

TEST_F(DiscoveryThreadTest, ThreadIsNamedForDebuggers) {
    std::string name;
    // Reads the name inside a pause, so on the discovery thread; pthread names fit 16 bytes
    // including the terminator.
    Pauses.Hook = [&](std::chrono::milliseconds) {
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
        Terminator.load()->Terminate();
    };
    // This error is not a failure, so the pass reaches its 1000 ms pause and the hook.
    Platform->InquiryBeginError = leServiceNotFound;
    RunToTheEnd();
    EXPECT_EQ(name, "DiscoveryThread");
}

// A platform whose inquiry fails with something that is not a message-carrying failure.
class TThrowingPlatform : public TScriptedPlatform {
public:
    bool InquiryBegin(TLookupHandle& handle) override {
        // The call is still recorded through the base before the int is thrown.
        TScriptedPlatform::InquiryBegin(handle);
        throw 42;
    }
};

// The thread survives failures of every kind and ends only when asked to: each case makes every
// pass fail, and the thread is stopped after its third failure.
struct TSurvivalCase {
    // Becomes the instance's test name through the naming lambda below.
    const char* Name;
    std::function<void(TScriptedPlatform&, TRecordingWindow&)> Setup;
    // Texts that must each appear in the trace as an ERROR line.
    std::vector<std::string> Traced;
};

class DiscoveryThreadSurvivalTest : public DiscoveryThreadTest,
                                    public ::testing::WithParamInterface<TSurvivalCase> {};

TEST_P(DiscoveryThreadSurvivalTest, ThreadGoesOnAfterEachFailure) {
    TTraceCapture trace(1);
    GetParam().Setup(*Platform, Window);
    const auto& failures = TerminateAfterFailures(3);

    RunToTheEnd();

    EXPECT_EQ(failures, 3);
    // Three failures, each backed off with 5000 then 1000 ms.
    EXPECT_THAT(Pauses.Pauses(), ElementsAre(5000, 1000, 5000, 1000, 5000, 1000));
    for (const std::string& line : GetParam().Traced)
        EXPECT_THAT(trace.Text(), HasSubstr("]TDiscoveryThread::Execute:60 ERROR: " + line + "\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DiscoveryThreadSurvivalTest,
    ::testing::Values(TSurvivalCase{"LogHandOverFails",
                                    [](TScriptedPlatform& platform, TRecordingWindow& window) {
                                        platform.InquiryBeginError = leNetworkDown;
                                        window.OnLogLine = [](const std::string&) {
                                            // The pass fails and the log of that failure throws as
                                            // well, so both texts are traced.
                                            throw EOrvelleError("Unable to write the session file.");
                                        };
                                    },
                                    {"Unable to start device lookup.", "Unable to write the session file."}},
                      TSurvivalCase{"LogHandOverFailsWithoutMessage",
                                    [](TScriptedPlatform& platform, TRecordingWindow& window) {
                                        platform.InquiryBeginError = leNetworkDown;
                                        // An int has no message, so the trace names it a failure
                                        // without a message.
                                        window.OnLogLine = [](const std::string&) { throw 7; };
                                    },
                                    {"Unable to start device lookup.", "a failure without a message"}},
                      TSurvivalCase{"ScanIndicatorHandOverFails",
                                    [](TScriptedPlatform& platform, TRecordingWindow& window) {
                                        // The pass itself succeeds; only the indicator hand-over
                                        // throws, and that is backed off like any failed pass.
                                        platform.InquiryBeginError = leServiceNotFound;
                                        window.OnScanIndicator = [] {
                                            throw std::runtime_error("indicator failed");
                                        };
                                    },
                                    {"indicator failed"}}),
    [](const auto& row) { return std::string(row.param.Name); });

TEST_F(DiscoveryThreadTest, FailureWithoutMessageIsTracedAndTheThreadGoesOn) {
    TTraceCapture trace(1);
    auto throwing = std::make_shared<TThrowingPlatform>();
    // Installed after the fixture's platform, so the thread built in RunToTheEnd uses it.
    TInstalledPlatform installed(throwing);
    const auto& failures = TerminateAfterFailures(3);

    RunToTheEnd();

    EXPECT_EQ(failures, 3);
    // The int carries no text, so the failure reaches only the trace, not the window's log.
    EXPECT_TRUE(Window.Events.empty()) << "nothing to show in the log";
    EXPECT_THAT(trace.Text(),
                HasSubstr("]TDiscoveryThread::Execute:60 ERROR: a failure without a message\n"));
}

TEST_F(DiscoveryThreadTest, RunsAScenarioOnTheSimulatedRadio) {
    TScenario scenario;
    scenario.Devices.push_back(
        {Organizer, "Organizer", 0x20C, {{0, 3}}, std::vector<std::string>{std::string("\x35\x00", 2)}});
    scenario.Devices.push_back({Headset, "Headset", 0x240404, {{2, 5}}, std::nullopt});
    TInstalledPlatform installed(std::make_shared<TSimulatedRadio>(scenario));

    // Waits for seven completed passes.
    RunUntil([this] { return Window.Count("scan indicator") >= 7; });

    // Each device is logged as new once, however many passes see it.
    EXPECT_EQ(Window.Count(std::string("log Found new device: ") + OrganizerText), 1);
    EXPECT_EQ(Window.Count(std::string("log Found new device: ") + HeadsetText), 1);
    EXPECT_EQ(Snapshot(Session.List(), OrganizerText).SeenCount, 3);
    EXPECT_EQ(Snapshot(Session.List(), HeadsetText).SeenCount, 3);
    EXPECT_EQ(Snapshot(Session.List(), OrganizerText).RawSDPRecords.size(), 1u);
}

} // namespace
} // namespace orvelle::test
