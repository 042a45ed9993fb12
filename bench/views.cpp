// The main window with a large inventory, offscreen, through its event loop (so that layout and
// painting are counted), as CPU time of the GUI thread, minimum and median of several runs:
// rebuilding the device list, sorting it by each column, rebuilding the filter tree with few and with
// many groups, and one refresh request for one changed device while a group is selected. Then
// scanning: the whole program's CPU share while the simulated radio has 100 of the stored devices in
// range and a new device comes every 10 seconds, with 10,000 and with 100,000 stored devices (six real
// service records each), and the longest stall of the GUI thread by one event meanwhile; and how many
// new devices a second the window absorbs at 100,000 stored devices.
// Usage: bench_views [--scan-seconds=N (default 60; 0 skips scanning)] [--absorb-seconds=N (default 60)]
#include "base/Utils.h"
#include "bench/BenchSupport.h"
#include "bluetooth/simulated/SimulatedRadio.h"
#include "inventory/SessionState.h"
#include "windows/main/DeviceTreeView.h"
#include "windows/main/MainForm.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace orvelle;
using namespace orvelle::bench;

constexpr int ViewDevices = 100000;
constexpr int Runs = 5;
constexpr int ManyGroups = 10000;
constexpr std::uint64_t AddressBase = 0x001A00000000ULL;

const char* const Locations[] = {"Reception", "Lab", "Hall", "Office 1", "Office 2", "Canteen", "Garage", ""};

// Times every event the GUI thread delivers from its event loop (nested deliveries count with the
// outer one), as CPU time of that thread, and counts the rebuild requests handled.
class TTimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (QThread::currentThread() != thread() || FDepth > 0) {
            ++FDepth;
            const bool result = QApplication::notify(receiver, event);
            --FDepth;
            return result;
        }
        const bool rebuild =
            event->type() == UM_LISTCHANGED && static_cast<TListChangedEvent*>(event)->WParam == lcRebuild;
        ++FDepth;
        const double start = ThreadSeconds();
        const bool result = QApplication::notify(receiver, event);
        const double used = ThreadSeconds() - start;
        --FDepth;
        if (Recording)
            Stalls.Add(used);
        if (rebuild)
            ++Rebuilds;
        return result;
    }

    bool Recording = false;
    TSamples Stalls;
    int Rebuilds = 0;

private:
    int FDepth = 0;
};

TTimedApplication* App() {
    return static_cast<TTimedApplication*>(QCoreApplication::instance());
}

// A stored device of a realistic inventory: six real service records, a location, a class, a name
// of its own, last seen up to 40 days ago.
void AddStoredDevice(TDeviceList& list, int index, std::int32_t now) {
    TBTDevice& device = list.AddDevice(FormatAddressText(AddressBase + static_cast<std::uint64_t>(index)));
    device.Name = "Device " + std::to_string((index * 7919) % 1000003);
    device.LastSeen = now - 3600 - (index * 37) % (40 * 24 * 3600);
    device.FirstSeen = device.LastSeen - 3600;
    device.SeenCount = 1 + index % 50;
    device.Location = Locations[index % 8];
    device.SetMajorClass(1 + index % 6);
    device.SetMinorClass(index % 5);
    device.RawSDPRecords = DeviceRecords(static_cast<std::uint32_t>(index));
}

// Runs the posted requests and the layout and painting they cause.
void RunEventLoop() {
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
}

// CPU seconds of the GUI thread for WORK followed by the event loop, minimum and median of Runs.
TSamples Measured(const std::function<void()>& work) {
    TSamples samples;
    for (int run = 0; run < Runs; ++run) {
        RunEventLoop();
        const double start = ThreadSeconds();
        work();
        RunEventLoop();
        samples.Add(ThreadSeconds() - start);
    }
    return samples;
}

void PrintMilliseconds(const char* name, const TSamples& samples, const char* goal,
                       const std::string& note = {}) {
    std::printf("  %-34s min %7.1f ms, median %7.1f ms, max %7.1f ms  (goal %s)%s\n", name,
                samples.Min() * 1e3, samples.Median() * 1e3, samples.Max() * 1e3, goal, note.c_str());
}

// The refresh that a sighting causes: one device seen again, the list's change notification.
void SightingRefresh(TDeviceList& list, int index) {
    {
        const TDeviceListLock lock(list);
        TBTDevice& device = list.GetDevice(index);
        device.LastSeen = Now();
        ++device.SeenCount;
        list.NotifyChanged();
    }
    RunEventLoop();
}

void SelectFirstGroup(TMainForm& form, int category) {
    QAbstractItemModel* filters = form.FilterTree().model();
    const QModelIndex parent = filters->index(category, 0);
    form.FilterTree().selectionModel()->setCurrentIndex(filters->index(0, 0, parent),
                                                        QItemSelectionModel::ClearAndSelect);
    RunEventLoop();
}

void MeasureViews(const char* locale) {
    const std::int32_t now = 1700000000;
    SetClock([now] { return now; });
    SetPlatform(std::make_shared<TSimulatedRadio>(TScenario{}));
    QTemporaryDir directory;
    SetSessionFileName(directory.filePath(QStringLiteral("Orvelle.dat")).toStdString());
    TMainForm form;
    form.show();
    RunEventLoop();
    TDeviceList& list = Session->DeviceList();
    {
        const TDeviceListLock lock(list);
        for (int i = 0; i < ViewDevices; ++i)
            AddStoredDevice(list, i, now);
    }

    std::printf("views with %d devices (6 service records each), GUI thread CPU with layout and paint,\n"
                "min and median of %d runs\n",
                ViewDevices, Runs);
    form.FilterTree().selectionModel()->clearSelection();
    form.findChild<QAction*>(QStringLiteral("ApplyFilter"))->trigger();
    RunEventLoop();
    PrintMilliseconds("BuildDeviceList (all devices)", Measured([&form] { form.BuildDeviceList(); }),
                      "<= 16 ms", "  " + std::to_string(form.DeviceTree().model()->rowCount()) + " rows");

    const char* const columns[] = {"Name", "First Seen/LastSeen", "Type/Flags", "Location"};
    for (int column = 0; column < 4; ++column) {
        TDeviceTreeView& tree = form.DeviceTree();
        const TSamples sort = Measured([&form, &tree, column] {
            while (tree.SortColumn() != -1)
                tree.DeviceTreeHeaderClick(tree.SortColumn());
            tree.DeviceTreeHeaderClick(column);
            form.BuildDeviceList();
        });
        const std::string name = std::string("sort by ") + columns[column];
        PrintMilliseconds(name.c_str(), sort, "<= 50 ms",
                          column == 0 ? std::string("  locale ") + locale : std::string());
    }
    while (form.DeviceTree().SortColumn() != -1)
        form.DeviceTree().DeviceTreeHeaderClick(form.DeviceTree().SortColumn());
    form.BuildDeviceList();

    PrintMilliseconds("BuildFilterTree, few groups", Measured([&form] { form.BuildFilterTree(); }),
                      "<= 16 ms");
    form.findChild<QAction*>(QStringLiteral("ApplyFilter"))->trigger();
    SelectFirstGroup(form, 1);
    int next = 0;
    PrintMilliseconds("refresh, a location selected",
                      Measured([&list, &next] { SightingRefresh(list, (next += 7919) % ViewDevices); }),
                      "<= 16 ms", "  " + std::to_string(form.DeviceTree().model()->rowCount()) + " rows");

    {
        const TDeviceListLock lock(list);
        for (int i = 0; i < ViewDevices; ++i)
            list.GetDevice(i).Location = "Room " + std::to_string(i % ManyGroups);
    }
    form.FilterTree().selectionModel()->clearSelection();
    PrintMilliseconds("BuildFilterTree, many groups", Measured([&form] { form.BuildFilterTree(); }),
                      "<= 16 ms", "  " + std::to_string(ManyGroups) + " locations");
    SelectFirstGroup(form, 1);
    PrintMilliseconds("refresh, many groups, one selected",
                      Measured([&list, &next] { SightingRefresh(list, (next += 7919) % ViewDevices); }),
                      "<= 16 ms", "  " + std::to_string(form.DeviceTree().model()->rowCount()) + " rows");
    SetClock({});
}

struct TScanResult {
    double CpuShare;
    TSamples Stalls;
    int Absorbed;
    double Seconds;
    double GuiCpu;
};

// Scans for up to SECONDS with STORED devices in the inventory, the first INRANGE of them answering
// every pass, and NEWDEVICES devices that are not stored, with real service records, coming into range
// one every NEWEVERY seconds (all at once for 0). Ends early once every new device has been absorbed.
TScanResult Scan(int seconds, int stored, int inRange, int newDevices, int newEvery) {
    TScenario scenario;
    for (int i = 0; i < inRange; ++i) {
        TScenarioDevice device;
        device.Address = AddressBase + static_cast<std::uint64_t>(i);
        device.Name = "Device " + std::to_string(i);
        device.ClassOfDevice = 0x5A020C;
        device.InRange = {{0, 1000000}};
        scenario.Devices.push_back(device);
    }
    for (int i = 0; i < newDevices; ++i) {
        TScenarioDevice device;
        device.Address = AddressBase + static_cast<std::uint64_t>(stored + i);
        device.Name = "New device " + std::to_string(i);
        device.ClassOfDevice = 0x5A020C;
        device.InRange = {{static_cast<std::int64_t>(i) * newEvery, 1000000}};
        device.Records = DeviceRecords(static_cast<std::uint32_t>(stored + i));
        scenario.Devices.push_back(device);
    }
    SetClock({});
    SetPlatform(std::make_shared<TSimulatedRadio>(scenario));
    QTemporaryDir directory;
    SetSessionFileName(directory.filePath(QStringLiteral("Orvelle.dat")).toStdString());

    TMainForm form;
    {
        const TDeviceListLock lock(Session->DeviceList());
        for (int i = 0; i < stored; ++i)
            AddStoredDevice(Session->DeviceList(), i, Now());
        // The devices in range were seen a moment ago, so a pass updates them and queries nothing.
        for (int i = 0; i < inRange; ++i)
            Session->DeviceList().GetDevice(i).LastSeen = Now() - 1;
    }
    // Playing the found sound depends on the machine's sound system, not on the window.
    if (newEvery == 0)
        Session->FoundSound.clear();
    form.show();
    RunEventLoop();
    App()->Stalls = TSamples();
    App()->Rebuilds = 0;
    App()->Recording = true;
    const double startWall = ClockSeconds(CLOCK_MONOTONIC);
    const double startCpu = ProcessSeconds();
    const double startGui = ThreadSeconds();
    TScanResult result{};
    const auto stop = [&] {
        // Measured before closing: the closing save waits for the disk on purpose, it is no stall of
        // a running window.
        if (!App()->Recording)
            return;
        App()->Recording = false;
        result.Seconds = ClockSeconds(CLOCK_MONOTONIC) - startWall;
        result.CpuShare = (ProcessSeconds() - startCpu) / result.Seconds;
        result.GuiCpu = ThreadSeconds() - startGui;
        result.Absorbed = App()->Rebuilds;
        form.close();
    };
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &form, stop);
    deadline.start(seconds * 1000);
    QTimer absorbed;
    QObject::connect(&absorbed, &QTimer::timeout, &form, [&stop, newDevices, newEvery] {
        if (newEvery == 0 && App()->Rebuilds >= newDevices)
            stop();
    });
    absorbed.start(10);
    QApplication::exec();

    result.Stalls = App()->Stalls;
    return result;
}

void MeasureScanning(int seconds, int absorbSeconds) {
    for (const int stored : {10000, 100000}) {
        const TScanResult scan = Scan(seconds, stored, 100, seconds / 10, 10);
        std::printf("scan, %d stored, 100 in range, a new device every 10 s, %.0f s: %.1f %% of one core "
                    "(goal < %s)\n",
                    stored, scan.Seconds, 100.0 * scan.CpuShare, stored == 10000 ? "2 %" : "5 %");
        std::printf("  GUI thread per event: max %.1f ms, 99th percentile %.2f ms, median %.3f ms over %zu "
                    "events (goal: max < 50 ms)\n",
                    scan.Stalls.Max() * 1e3, scan.Stalls.Quantile(0.99) * 1e3, scan.Stalls.Median() * 1e3,
                    scan.Stalls.Count());
    }
    if (absorbSeconds > 0) {
        const int newDevices = 500;
        const TScanResult absorb = Scan(absorbSeconds, 100000, 100, newDevices, 0);
        std::printf("new devices absorbed at 100000 stored, sound off: %d of %d in %.1f s = %.2f a second "
                    "(goal >= 50); "
                    "GUI thread %.1f ms CPU each\n",
                    absorb.Absorbed, newDevices, absorb.Seconds, absorb.Absorbed / absorb.Seconds,
                    absorb.Absorbed > 0 ? absorb.GuiCpu * 1e3 / absorb.Absorbed : 0.0);
    }
}

} // namespace

int main(int argc, char** argv) {
    int scanSeconds = 60;
    int absorbSeconds = 60;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--scan-seconds=", 15) == 0)
            scanSeconds = std::atoi(argv[i] + 15);
        if (std::strncmp(argv[i], "--absorb-seconds=", 17) == 0)
            absorbSeconds = std::atoi(argv[i] + 17);
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Names sort by the user's collation; en_US.UTF-8 where it is installed.
    if (std::setlocale(LC_ALL, "en_US.UTF-8") != nullptr)
        qputenv("LC_ALL", "en_US.UTF-8");
    TTimedApplication application(argc, argv);
    const char* collation = std::setlocale(LC_COLLATE, nullptr);
    const std::string locale = collation != nullptr ? collation : "?";
    MeasureViews(locale.c_str());
    if (scanSeconds > 0)
        MeasureScanning(scanSeconds, absorbSeconds);
    return 0;
}
