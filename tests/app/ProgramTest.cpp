// The program around the window: the command line, the crash report, the termination signals, the
// new-device sound's choice, and the whole program run offscreen on a scenario.
#include "ProgramRun.h"
#include "app/CommandLine.h"
#include "app/CrashHandler.h"
#include "app/TerminationSignals.h"
#include "inventory/SessionState.h"
#include "windows/main/FoundSound.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace orvelle::test {
namespace {

// Each case lists an argument vector and the fields ParseCommandLine should fill. Remaining is
// compared only for cases that parse without an error, so what is left over after a failed parse
// is not pinned down.
TEST(CommandLineTest, ParsesTheProgramsOptionsAndLeavesTheRestToTheToolkit) {
    // The fields mirror those of TCommandLine, except that Error is a flag: the test checks only
    // whether the parsed error text is empty.
    struct TCase {
        std::vector<std::string> Arguments;
        bool Simulate;
        std::optional<std::string> Scenario;
        std::optional<std::string> Session;
        bool Help;
        bool Version;
        bool Error;
        std::vector<std::string> Remaining;
    };
    // Worked points: "--simulate=" sets Simulate and an empty ScenarioFile yet is an error.
    // "--session x.dat" fails because only the "=" form takes a value. "--simulated" is not taken
    // as --simulate. "-h" means help. A bare "foo.json" is rejected. "-platform offscreen" and "-x
    // -style Fusion" pass into Remaining in order after the program name.
    const TCase cases[] = {
        {{"orvelle"}, false, {}, {}, false, false, false, {"orvelle"}},
        {{"orvelle", "--simulate"}, true, {}, {}, false, false, false, {"orvelle"}},
        {{"orvelle", "--simulate=a b.json"}, true, "a b.json", {}, false, false, false, {"orvelle"}},
        {{"orvelle", "--session=/tmp/x.dat", "-platform", "offscreen"},
         false,
         {},
         "/tmp/x.dat",
         false,
         false,
         false,
         {"orvelle", "-platform", "offscreen"}},
        {{"orvelle", "--help"}, false, {}, {}, true, false, false, {"orvelle"}},
        {{"orvelle", "--version"}, false, {}, {}, false, true, false, {"orvelle"}},
        {{"orvelle", "--simulate="}, true, "", {}, false, false, true, {"orvelle"}},
        {{"orvelle", "--session="}, false, {}, "", false, false, true, {"orvelle"}},
        {{"orvelle", "--session", "x.dat"}, false, {}, {}, false, false, true, {"orvelle"}},
        {{"orvelle", "--simulated"}, false, {}, {}, false, false, true, {"orvelle"}},
        {{"orvelle", "-h"}, false, {}, {}, true, false, false, {"orvelle"}},
        {{"orvelle", "foo.json"}, false, {}, {}, false, false, true, {"orvelle"}},
        {{"orvelle", "--simulate", "scenario.json"}, true, {}, {}, false, false, true, {"orvelle"}},
        {{"orvelle", "-x", "-style", "Fusion"},
         false,
         {},
         {},
         false,
         false,
         false,
         {"orvelle", "-x", "-style", "Fusion"}},
    };
    for (const TCase& c : cases) {
        const TCommandLine parsed = ParseCommandLine(c.Arguments);
        // Labels each failure with the first argument after the program name, or "(none)" for the
        // bare name, so a failing expectation shows its case.
        const std::string what = c.Arguments.size() > 1 ? c.Arguments[1] : "(none)";
        EXPECT_EQ(parsed.Simulate, c.Simulate) << what;
        EXPECT_EQ(parsed.ScenarioFile, c.Scenario) << what;
        EXPECT_EQ(parsed.SessionFile, c.Session) << what;
        EXPECT_EQ(parsed.Help, c.Help) << what;
        EXPECT_EQ(parsed.Version, c.Version) << what;
        // Only emptiness is compared; the parsed message is streamed so a wrong outcome shows its
        // text.
        EXPECT_EQ(!parsed.Error.empty(), c.Error) << what << ": " << parsed.Error;
        if (!c.Error) {
            EXPECT_EQ(parsed.Remaining, c.Remaining) << what;
        }
    }
    // UsageText takes the default session path and prints it on the "without --session:" line,
    // which the installed-program test also looks for.
    EXPECT_NE(UsageText("/data/orvelle/Orvelle.dat").find("--simulate=FILE"), std::string::npos);
    EXPECT_NE(UsageText("/data/orvelle/Orvelle.dat").find("without --session: /data/orvelle/Orvelle.dat\n"),
              std::string::npos);
    // The version text ends in a newline, as the program prints it unchanged.
    EXPECT_EQ(VersionText(), "orvelle 1.1.1\n");
}

// Only plain decimal digits from 1 to 3600 inclusive are accepted. A sign, a fraction, a suffix, a
// leading space, an empty value, a missing "=" and a value far beyond int range each leave
// InquirySeconds empty and set an error naming the option's form.
TEST(CommandLineTest, InquirySecondsTakesOnlyAWholeNumberInRange) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"--inquiry-seconds=1", 1},
        {"--inquiry-seconds=12", 12},
        {"--inquiry-seconds=3600", 3600},
        {"--inquiry-seconds=0", {}},
        {"--inquiry-seconds=-3", {}},
        {"--inquiry-seconds=+3", {}},
        {"--inquiry-seconds=3601", {}},
        {"--inquiry-seconds=1.5", {}},
        {"--inquiry-seconds=12s", {}},
        {"--inquiry-seconds= 5", {}},
        {"--inquiry-seconds=", {}},
        {"--inquiry-seconds", {}},
        {"--inquiry-seconds=99999999999999999999", {}},
    };
    for (const auto& [argument, seconds] : cases) {
        // The trailing --session=x.dat shows that parsing goes on past a valid value: the session
        // is still taken and the error stays empty.
        const TCommandLine parsed = ParseCommandLine({"orvelle", argument, "--session=x.dat"});
        EXPECT_EQ(parsed.InquirySeconds, seconds) << argument;
        if (seconds) {
            EXPECT_EQ(parsed.Error, "") << argument;
            EXPECT_EQ(parsed.SessionFile, "x.dat") << argument;
        } else {
            EXPECT_NE(parsed.Error.find("--inquiry-seconds=N"), std::string::npos)
                << argument << ": " << parsed.Error;
        }
    }
    // Without the option the field stays empty, so the backend's own window applies.
    EXPECT_EQ(ParseCommandLine({"orvelle"}).InquirySeconds, std::nullopt) << "the backend's default";
    EXPECT_NE(UsageText("Orvelle.dat").find("--inquiry-seconds=N"), std::string::npos);
}

TEST(CommandLineTest, TransportTakesOnlyItsThreeNames) {
    // Exactly one lower-case name is taken; "LE", a comma list, an empty value, a missing "=" and
    // other spellings all fail with the option's form in the error.
    const std::pair<const char*, std::optional<TTransportFilter>> cases[] = {
        {"--transport=auto", tfAuto}, {"--transport=bredr", tfBREDR}, {"--transport=le", tfLE},
        {"--transport=LE", {}},       {"--transport=", {}},           {"--transport", {}},
        {"--transport=bredr,le", {}}, {"--transport=br/edr", {}},
    };
    for (const auto& [argument, filter] : cases) {
        const TCommandLine parsed = ParseCommandLine({"orvelle", argument, "--session=x.dat"});
        if (filter) {
            EXPECT_EQ(parsed.Error, "") << argument;
            EXPECT_EQ(parsed.Transport, *filter) << argument;
            EXPECT_EQ(parsed.SessionFile, "x.dat") << argument;
        } else {
            EXPECT_NE(parsed.Error.find("--transport=auto|bredr|le"), std::string::npos)
                << argument << ": " << parsed.Error;
        }
    }
    // With no option given the filter is tfAuto.
    EXPECT_EQ(ParseCommandLine({"orvelle"}).Transport, tfAuto);
    EXPECT_NE(UsageText("Orvelle.dat").find("--transport=auto|bredr|le"), std::string::npos);
}

// The source follows what the name points at. An empty name gives ssNothing and an existing file
// gives ssFile. DefaultFoundSound and a directory both give ssDefaultEvent.
TEST(FoundSoundTest, EmptyPlaysNothingAMissingFileTheDesktopDefault) {
    QTemporaryDir directory;
    // An empty file is enough, since only its existence decides ssFile.
    const std::string existing = directory.filePath(QStringLiteral("found.wav")).toStdString();
    QFile file(QString::fromStdString(existing));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(FoundSoundSource(""), ssNothing);
    EXPECT_EQ(FoundSoundSource(existing), ssFile);
    EXPECT_EQ(FoundSoundSource(DefaultFoundSound), ssDefaultEvent);
    EXPECT_EQ(FoundSoundSource(directory.path().toStdString()), ssDefaultEvent) << "a directory is no sound";
    // Without a sound device these return at once and do nothing.
    PlayFoundSound("");
    PlayFoundSound(DefaultFoundSound);
}

TEST(CrashHandlerTest, ReportIsWrittenBesideTheSessionFileAndTheProcessDiesOfTheSignal) {
    // The ".dat" ending becomes ".crash.txt" and the directory is kept; a bare name stays without
    // a directory.
    EXPECT_EQ(CrashReportPath("/var/lib/orvelle/Orvelle.dat"), "/var/lib/orvelle/Orvelle.crash.txt");
    EXPECT_EQ(CrashReportPath("Orvelle.dat"), "Orvelle.crash.txt");

    // Each signal is raised in a forked child, so the handler ending its process kills only the
    // child. _exit(0) is reached only if the handler returns, and then WIFSIGNALED fails.
    for (int signal : {SIGSEGV, SIGABRT}) {
        QTemporaryDir directory;
        const std::string report =
            CrashReportPath(directory.filePath(QStringLiteral("Orvelle.dat")).toStdString());
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            InstallCrashHandler(report);
            std::raise(signal);
            _exit(0);
        }
        int status = 0;
        // The parent reaps that exact child before reading the report, so the file is complete by
        // then.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal;
        // The handler must end the process by the signal it caught, not by a normal exit, so the
        // parent sees the same signal number.
        EXPECT_EQ(WTERMSIG(status), signal);
        QFile file(QString::fromStdString(report));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << report;
        const QByteArray text = file.readAll();
        // The report names the signal by number and carries a stack trace heading.
        EXPECT_TRUE(text.contains("ended by signal " + QByteArray::number(signal))) << text.toStdString();
        EXPECT_TRUE(text.contains("Stack trace:")) << text.toStdString();
    }
}

TEST(TerminationSignalsTest, EachSignalRunsTheHandlerOnTheEventLoop) {
    for (int signal : {SIGTERM, SIGINT}) {
        int calls = 0;
        {
            // The callback is deferred, not run in the handler: raise returns with calls still 0.
            TTerminationSignals handler([&calls] { ++calls; });
            std::raise(signal);
            EXPECT_EQ(calls, 0) << "not inside the signal handler";
            // Up to 50 rounds of event processing at 20 ms each, about one second, give the event
            // loop time to run the callback.
            for (int i = 0; i < 50 && calls == 0; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // The scope has ended and the handler object is gone; each signal ran the callback exactly
        // once.
        EXPECT_EQ(calls, 1) << "signal " << signal;
    }
}

TEST_F(ProgramRunTest, ScansAScenarioAndSavesEverythingWhenTerminated) {
    {
        // A session saved beforehand with location "Lab" and HideInactive set is what the program
        // loads at start. Devices found get that location, and both settings survive the save on
        // termination.
        TSessionState stored;
        stored.SetLocation("Lab");
        stored.HideInactive = true;
        SetSessionFileName(SessionFile().toStdString());
        SaveSession(stored);
    }
    WriteFile(QStringLiteral("scenario.json"), R"({
        "radios": [{ "name": "Lab radio", "address": "00:1A:7D:DA:71:13", "classOfDevice": 260,
                     "manufacturer": 10, "lmpSubversion": 8891, "discoverable": true, "connectable": true }],
        "devices": [
            { "address": "00:0A:3A:54:12:34", "name": "Organizer", "classOfDevice": 276, "inRange": [[0, 1000]],
              "sdp": ["35 0E 09 01 00 25 09 4F 42 45 58 20 50 75 73 68"] },
            { "address": "00:0A:3A:54:12:35", "name": "J\u00fcrgen\u2019s \u5c0f\u7c73\u624b\u73af 8 \ud83c\udfa7",
              "classOfDevice": 524, "inRange": [[0, 1000]] }
        ]
    })");
    QProcess process;
    Start(process, {QStringLiteral("--simulate=") + FDirectory.filePath(QStringLiteral("scenario.json")),
                    QStringLiteral("--session=") + SessionFile()});
    // The fixed three seconds let the scan see the organizer at least twice, as SeenCount >= 2
    // below requires.
    QThread::sleep(3);
    Terminate(process);

    const std::unique_ptr<TSessionState> saved = SavedSession();
    {
        // The device list is read only under its lock.
        TDeviceListLock lock(saved->DeviceList());
        ASSERT_EQ(saved->DeviceList().Count(), 2);
        // Devices are looked up by address in parentheses, the same form the log lines use.
        const TBTDevice* organizer = saved->DeviceList().FindDevice("(00:0A:3A:54:12:34)");
        ASSERT_NE(organizer, nullptr);
        EXPECT_EQ(organizer->Name, "Organizer");
        EXPECT_EQ(organizer->Location, "Lab");
        EXPECT_GE(organizer->SeenCount, 2);
        // The single SDP record given in the scenario is kept raw.
        EXPECT_EQ(organizer->RawSDPRecords.size(), 1u);
        const TBTDevice* phone = saved->DeviceList().FindDevice("(00:0A:3A:54:12:35)");
        ASSERT_NE(phone, nullptr);
        // The JSON escapes, the surrogate pair included, come back as UTF-8 bytes in the loaded
        // name.
        EXPECT_EQ(phone->Name,
                  "J\xC3\xBCrgen\xE2\x80\x99s \xE5\xB0\x8F\xE7\xB1\xB3\xE6\x89\x8B\xE7\x8E\xAF 8 "
                  "\xF0\x9F\x8E\xA7");
    }
    // The name's UTF-16 units, the emoji's two surrogates included, as escapes.
    QFile file(SessionFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(
        "Name = 'J'#252'rgen'#8217's '#23567#31859#25163#29615' 8 '#55356#57255\r\n"));
    const std::vector<std::string>& log = saved->Log;
    // The log holds its newest line first, so the run reads backward from "Scan finished" to the
    // start line.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(LogText(log[0]), "Scan finished");
    EXPECT_EQ(LogText(log[1]), "Found new device: (00:0A:3A:54:12:35)");
    EXPECT_EQ(LogText(log[2]), "Found new device: (00:0A:3A:54:12:34)");
    EXPECT_EQ(LogText(log[3]), "Scan started in location Lab");
    EXPECT_TRUE(saved->HideInactive);
    EXPECT_EQ(saved->Location(), "Lab");
    // The location appears once in LocationList.
    EXPECT_EQ(saved->LocationList, std::vector<std::string>{"Lab"});
}

// SIGTERM ends the program even when its closing saves fail: the failure goes to standard error, since
// nobody may be there to click an error box away.
TEST_F(ProgramRunTest, TerminationWhileSavingFailsReportsOnStandardErrorAndEnds) {
    // One device in range is enough to reach the first save that logs a find.
    WriteFile(QStringLiteral("scenario.json"), R"({
        "devices": [{ "address": "00:0A:3A:54:12:34", "name": "Organizer", "classOfDevice": 276,
                      "inRange": [[0, 1000]] }]
    })");
    QProcess process;
    Start(process, {QStringLiteral("--simulate=") + FDirectory.filePath(QStringLiteral("scenario.json")),
                    QStringLiteral("--session=") + SessionFile()});
    // A found device is logged from the event loop, so the window is up and takes the signal.
    QByteArray saved;
    // Polls every 50 ms, up to 400 times (20 s), until a saved session shows the find.
    for (int i = 0; i < 400 && !saved.contains("Found new device"); ++i) {
        QThread::msleep(50);
        QFile file(SessionFile());
        saved = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    ASSERT_TRUE(saved.contains("Found new device")) << "the program found no device";
    // From now on every save fails: the session path names a directory.
    ASSERT_TRUE(QFile::remove(SessionFile()));
    ASSERT_TRUE(QDir(FDirectory.path()).mkdir(QStringLiteral("Orvelle.dat")));
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(20000)) << "the program waits for a click";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    // The closing save's failure must appear on standard error with the path and its cause.
    const QByteArray error = process.readAllStandardError();
    EXPECT_TRUE(
        error.contains("orvelle: Cannot open file " + SessionFile().toLocal8Bit() + ": not a regular file"))
        << error.toStdString();
}

// A bad option ends the program with status 2 before any session file exists. --help still exits 0
// and lists the option.
TEST_F(ProgramRunTest, BadInquirySecondsStopsTheProgramWithStatusTwoAndWritesNothing) {
    QProcess process;
    Start(process, {QStringLiteral("--inquiry-seconds=0"), QStringLiteral("--session=") + SessionFile()});
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 2);
    const QByteArray error = process.readAllStandardError();
    EXPECT_TRUE(error.startsWith("orvelle: --inquiry-seconds needs a whole number")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(SessionFile()));

    QProcess help;
    Start(help, {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(20000));
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_TRUE(help.readAllStandardOutput().contains("--inquiry-seconds=N"));
}

TEST_F(ProgramRunTest, StartFailuresNameTheirCauseAndEndWithAnErrorStatus) {
    WriteFile(QStringLiteral("file"), "not a directory");
    // "file" is a regular file, so the session's directory "file/" cannot be created.
    const QString blocked = FDirectory.filePath(QStringLiteral("file/Orvelle.dat"));
    struct TCase {
        QStringList Arguments;
        std::vector<std::pair<QString, QString>> Environment;
        int Status;
        QByteArray Message;
    };
    // "-x" parses into Remaining in the command-line test, yet here it ends with status 2, so
    // leftover arguments are rejected after parsing. Status 2 marks command-line errors. Status 1
    // marks a session directory that cannot be made and a run with no display, where
    // QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY are all removed.
    const TCase cases[] = {
        {{QStringLiteral("foo.json")}, {}, 2, "orvelle: unexpected argument foo.json\n"},
        {{QStringLiteral("-x")}, {}, 2, "orvelle: unknown argument -x\n"},
        {{QStringLiteral("--transport=usb")},
         {},
         2,
         "orvelle: --transport needs auto, bredr or le: --transport=auto|bredr|le\n"},
        {{QStringLiteral("--session=") + blocked},
         {},
         1,
         "orvelle: Unable to create directory: " + FDirectory.filePath(QStringLiteral("file/")).toUtf8() +
             "\n"},
        {{QStringLiteral("--simulate")},
         {{QStringLiteral("QT_QPA_PLATFORM"), QString()},
          {QStringLiteral("DISPLAY"), QString()},
          {QStringLiteral("WAYLAND_DISPLAY"), QString()}},
         1,
         "orvelle: No display: neither DISPLAY nor WAYLAND_DISPLAY is set."},
    };
    for (const TCase& c : cases) {
        QProcess process;
        // Offscreen there is nobody to see a box, so the failure is reported on standard error alone.
        const bool namesSession = c.Arguments.first().startsWith(QStringLiteral("--session="));
        Start(process,
              c.Arguments +
                  (namesSession ? QStringList() : QStringList{QStringLiteral("--session=") + SessionFile()}),
              c.Environment);
        ASSERT_TRUE(process.waitForFinished(20000)) << c.Arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.Status) << c.Arguments.join(QLatin1Char(' ')).toStdString();
        const QByteArray error = process.readAllStandardError();
        // A substring is matched, since the output may hold more than the one message.
        EXPECT_TRUE(error.contains(c.Message)) << error.toStdString();
    }
}

// A missing file, JSON with a key the scenario reader rejects, and text that is not JSON all stop
// with status 2.
TEST_F(ProgramRunTest, BadScenarioStopsTheProgramWithStatusTwoAndWritesNothing) {
    WriteFile(QStringLiteral("malformed.json"),
              R"({"devices": [{"address": "00:0A:3A:54:12:34", "colour": 1}]})");
    WriteFile(QStringLiteral("broken.json"), "{ not json");
    for (const QString& scenario :
         {QStringLiteral("missing.json"), QStringLiteral("malformed.json"), QStringLiteral("broken.json")}) {
        QProcess process;
        Start(process, {QStringLiteral("--simulate=") + FDirectory.filePath(scenario),
                        QStringLiteral("--session=") + SessionFile()});
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), 2) << scenario.toStdString();
        const QByteArray error = process.readAllStandardError();
        EXPECT_TRUE(error.startsWith("orvelle: ")) << error.toStdString();
        // No session is written for a bad scenario, because the program stops before it saves
        // anything.
        EXPECT_FALSE(QFile::exists(SessionFile())) << scenario.toStdString();
    }
}

} // namespace
} // namespace orvelle::test
