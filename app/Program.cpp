// Start-up in the order the program has always used: trace configuration, the application and its
// title, the windows in order, the event loop. A failure that escapes start-up is reported on
// standard error and in a box, and ends the program with status 1; so does a display that cannot be
// opened, without the box.
#include "app/Program.h"

#include "app/CommandLine.h"
#include "app/CrashHandler.h"
#include "app/TerminationSignals.h"
#include "base/Utils.h"
#include "bluetooth/bluez/BlueZPlatform.h"
#include "bluetooth/simulated/DemoScenario.h"
#include "bluetooth/simulated/SimulatedRadio.h"
#include "inventory/SessionState.h"
#include "kavoutils.h"
#include "resources/Images.h"
#include "windows/AboutForm.h"
#include "windows/ChooseLocationForm.h"
#include "windows/DeviceDetailsForm.h"
#include "windows/DisplayText.h"
#include "windows/ErrorDisplay.h"
#include "windows/RadioInfoForm.h"
#include "windows/main/MainForm.h"

#include <QApplication>
#include <QSettings>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace orvelle {

namespace {

// The radio the command line asks for. Raises EOrvelleError when a scenario cannot be read.
std::shared_ptr<TBluetoothPlatform> ChosenPlatform(const TCommandLine& commandLine) {
    if (!commandLine.Simulate) {
        TBlueZSettings settings{.Transport = commandLine.Transport};
        if (commandLine.InquirySeconds)
            settings.InquiryWindow = std::chrono::seconds(*commandLine.InquirySeconds);
        return CreateBlueZPlatform(settings);
    }
    if (commandLine.ScenarioFile)
        return std::make_shared<TSimulatedRadio>(LoadScenarioFile(*commandLine.ScenarioFile),
                                                 commandLine.Transport);
    return std::make_shared<TSimulatedRadio>(DemoScenario(), commandLine.Transport);
}

QtMessageHandler ToolkitMessageHandler = nullptr;

// The toolkit ends the process with a fatal message and an abort when it cannot open the display;
// the program says why instead, and ends with status 1.
void DisplayMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (ToolkitMessageHandler)
            ToolkitMessageHandler(type, context, message);
        return;
    }
    const bool noDisplay =
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    std::fprintf(stderr, "orvelle: %s\n%s\n",
                 noDisplay ? "No display: neither DISPLAY nor WAYLAND_DISPLAY is set. Start Orvelle in a "
                             "desktop session."
                           : "The display could not be opened.",
                 message.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

// A failure that stopped the start: on standard error, and in a box where someone can see it (not on
// the platforms without a screen).
int StartFailed(const QString& message) {
    std::fprintf(stderr, "orvelle: %s\n", message.toLocal8Bit().constData());
    const QString platform = QGuiApplication::platformName();
    if (platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal"))
        ShowException(nullptr, message);
    return 1;
}

// The directory part of PATH, or the empty text when it names no directory.
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Closes the open modal boxes, then the main window, as the Exit command would. Nobody may be there to
// click away an error box, so from now on a failure (of the closing saves above all) is reported on
// standard error and the program ends all the same.
void CloseLikeExit(TMainForm& mainForm) {
    mainForm.SetErrorDisplay([](const QString& message) {
        std::fprintf(stderr, "orvelle: %s\n", message.toLocal8Bit().constData());
    });
    while (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
        if (QApplication::activeModalWidget() == modal)
            break;
    }
    mainForm.close();
}

int RunWindows(std::vector<std::string>& toolkitArguments) {
    std::vector<char*> arguments;
    for (std::string& argument : toolkitArguments)
        arguments.push_back(argument.data());
    arguments.push_back(nullptr);
    int argumentCount = static_cast<int>(toolkitArguments.size());
    ToolkitMessageHandler = qInstallMessageHandler(DisplayMessageHandler);
    QApplication application(argumentCount, arguments.data());
    qInstallMessageHandler(ToolkitMessageHandler);
    if (argumentCount > 1) {
        std::fprintf(stderr, "orvelle: unknown argument %s\nTry 'orvelle --help'.\n", arguments[1]);
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral("Tamsholt Orvelle"));
    // One look on every desktop, as the window was designed for.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setWindowIcon(ProgramIcon());

    try {
        // The user's data directory is made at the first start.
        if (const std::string directory = DirectoryOf(SessionFileName()); !directory.empty())
            CreateDirectories(directory);
        // SIGINT and SIGTERM close the window once the event loop runs. The handler stays installed
        // until every window is gone, so that a second signal during the closing save does nothing
        // instead of killing the process before the session is written.
        TMainForm* openForm = nullptr;
        TTerminationSignals signals([&openForm] {
            if (openForm != nullptr)
                CloseLikeExit(*openForm);
        });
        auto mainForm = std::make_unique<TMainForm>();
        auto radioInfo = std::make_unique<TRadioInfoForm>(Platform(), mainForm.get());
        // The details window asks the location dialog, so the dialog exists first.
        auto chooseLocation = std::make_unique<TChooseLocationForm>(*Session, mainForm.get());
        auto deviceDetails = std::make_unique<TDeviceDetailsForm>(*Session, *chooseLocation, mainForm.get());
        auto about = std::make_unique<TAboutForm>(mainForm.get());
        deviceDetails->SetDeviceDataChanged([form = mainForm.get()] { form->DeviceDataChanged(); });
        mainForm->SetWindows(radioInfo.get(), deviceDetails.get(), chooseLocation.get(), about.get());
        // The window's place and sizes, in $XDG_CONFIG_HOME/orvelle/orvelle.ini.
        QSettings viewSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("orvelle"),
                               QStringLiteral("orvelle"));
        mainForm->RestoreViewSettings(viewSettings);

        openForm = mainForm.get();
        mainForm->show();
        QApplication::exec();
        openForm = nullptr;
        mainForm->SaveViewSettings(viewSettings);
    } catch (const std::exception& failure) {
        return StartFailed(TextToQString(failure.what()));
    } catch (...) {
        return StartFailed(QStringLiteral("Unknown failure at start."));
    }
    return 0;
}

} // namespace

int RunProgram(int argc, char** argv) {
    // The name and location sorts collate in the user's locale.
    std::setlocale(LC_ALL, "");
    const TCommandLine commandLine = ParseCommandLine(std::vector<std::string>(argv, argv + argc));
    if (!commandLine.Error.empty()) {
        std::fprintf(stderr, "orvelle: %s\nTry 'orvelle --help'.\n", commandLine.Error.c_str());
        return 2;
    }
    if (commandLine.Help) {
        std::fputs(UsageText(DefaultSessionFileName()).c_str(), stdout);
        return 0;
    }
    if (commandLine.Version) {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    }

    // A scenario that cannot be used stops the program before anything is written.
    std::shared_ptr<TBluetoothPlatform> platform;
    try {
        platform = ChosenPlatform(commandLine);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "orvelle: %s\n", failure.what());
        return 2;
    }

    TraceLoadConfiguration("trace.conf");
    SetSessionFileName(commandLine.SessionFile ? *commandLine.SessionFile : DefaultSessionFileName());
    InstallCrashHandler(CrashReportPath(SessionFileName()));
    SetPlatform(platform);

    std::vector<std::string> toolkitArguments = commandLine.Remaining;
    return RunWindows(toolkitArguments);
}

} // namespace orvelle
