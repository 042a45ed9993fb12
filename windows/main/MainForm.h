// The main window (TMainForm): the "Network" tab with the filter tree and the device list, the "Log"
// tab, the status bar with the hint panel and the scan indicator, the commands, and the window's
// part in the program's lifecycle (session, scan thread, refresh and rebuild requests).
#pragma once

#include "scan/DiscoveryThread.h"
#include "scan/DiscoveryWindow.h"
#include "views/DeviceTable.h"
#include "views/FilterGroupIndex.h"
#include "windows/main/QtDispatcher.h"

#include <QEvent>
#include <QMainWindow>
#include <QRect>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QSettings;
class QSplitter;
class QStandardItemModel;
class QTabWidget;
class QTimer;
class QTreeView;

namespace orvelle {

class TAboutForm;
class TChooseLocationForm;
class TDeviceDetailsForm;
class TDeviceTreeView;
class TLogList;
class TManualWindow;
class TRadioInfoForm;
class TSessionSaver;
class TSessionState;

// The window's private request to refresh or rebuild its views, posted from any thread and handled
// one at a time in the order posted.
inline constexpr QEvent::Type UM_LISTCHANGED = static_cast<QEvent::Type>(0x87D1);
enum TListChange : int { lcRefresh = 0, lcRebuild = 1 };

class TListChangedEvent : public QEvent {
public:
    explicit TListChangedEvent(int wParam) : QEvent(UM_LISTCHANGED), WParam(wParam) {}
    const int WParam;
};

class TMainForm : public QMainWindow, public TDiscoveryWindow, public TSoundPlayer {
    Q_OBJECT

public:
    // Loads the session from the session file (it becomes the process's Session), creates the scan
    // thread suspended and logs the start line.
    explicit TMainForm(QWidget* parent = nullptr);
    // Stops the scan thread, logs "Scan finished" and saves the session, waiting for the write.
    ~TMainForm() override;

    // The secondary windows, created after the main window; the commands show them.
    void SetWindows(TRadioInfoForm* radioInfo, TDeviceDetailsForm* deviceDetails,
                    TChooseLocationForm* chooseLocation, TAboutForm* about);

    // Adds the line to the log and has the session saved by the saver's thread.
    void AddLogLine(const std::string& text) override;
    // Posts a rebuild request (the session is saved, both views rebuilt when it is handled).
    void DeviceListChanged() override;
    void StartScanIndicator() override;
    void PlaySound(const std::string& fileName) override;

    // Posts a refresh request; callable from any thread, also while the device list is locked. The
    // refresh and the next save look at every record, since the caller may have changed records
    // without reporting them to the list's journal.
    void DeviceDataChanged();

    void FillLogList();
    void BuildDeviceList();
    // Rebuilds the filter tree, looking at every record.
    void BuildFilterTree();

    // The 200 ms tick of the scan indicator.
    void ScanIndicatorFadeTimer();

    std::int32_t FilterKind() const { return FFilterKind; }
    const std::string& FilterValue() const { return FFilterValue; }
    int ScanIndicatorCount() const { return FScanIndicatorCount; }
    TDeviceTreeView& DeviceTree() { return *FDeviceTree; }
    QTreeView& FilterTree();

    // The window's place and size, the filter panel's width and the device list's column widths, kept
    // between runs. Restoring before the first showing replaces the designed size and place; the
    // window is kept on the screen either way.
    void RestoreViewSettings(const QSettings& settings);
    void SaveViewSettings(QSettings& settings) const;

    // Writes the devices the list shows, in its order, to PATH in FORMAT (the inventory tool's table).
    // Raises EOrvelleError when the file cannot be written.
    void ExportDevices(const std::string& path, TTableFormat format);

    // Called with every message the window shows for a failure of one of its handlers; tests
    // install a recorder here. The default shows the application's error box.
    void SetErrorDisplay(std::function<void(const QString&)> display) { FErrorDisplay = std::move(display); }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateLayout();
    void CreateActions();
    void CreateMenus();

    void FormShow();
    void FormClose();
    void FormResize();
    void UMListChanged(int wParam);
    void PostListChanged(int wParam);
    // Rebuilds the filter tree from the groups kept by difference; EVERYTHING looks at every record.
    void UpdateFilterTree(bool everything);
    // The repaint of the device list for a refresh request.
    void RepaintDeviceList();
    // BuildDeviceList for a rebuild request, whose changes the list's journal names: the kept groups
    // are brought up to date first, so that with a group's filter active only its devices are tested.
    void RebuildDeviceList();

    void FilterTreeChange();
    // Selects the first node in display order whose text is TEXT, which applies its filter even when
    // it was selected already; without one, nothing stays selected and the active filter is kept.
    void SelectFilterNode(const QByteArray& text);
    void ActionList1Update();

    void ExitExecute();
    void RadioInformationExecute();
    void SetLocationExecute();
    void AboutExecute();
    void HelpExecute();
    void DeleteDeviceExecute();
    void DeleteAllDevicesExecute();
    void ClearLogExecute();
    void InspectDeviceExecute();
    void ExportDevicesExecute();
    void CopyAddressExecute();
    void HideInactiveExecute();
    void ApplyFilterExecute();

    // Runs HANDLER; a failure it raises goes to the error display and the window stays usable.
    void Guarded(const std::function<void()>& handler);
    QAction* NewAction(const char* name, const char* caption, const char* hint, void (TMainForm::*handler)());

    std::unique_ptr<TSessionState> FSession;
    // Writes the session file off the GUI thread; a failed write goes to the error display.
    std::unique_ptr<TSessionSaver> FSaver;
    TQtDispatcher FDispatcher;
    std::unique_ptr<TDiscoveryThread> FDiscoveryThread;
    std::int32_t FScanIndicatorCount = 0;
    std::int32_t FFilterKind = 0;
    std::string FFilterValue;

    bool FRebuildingFilterTree = false;
    TFilterGroupIndex FFilterGroups;
    // The groups that the filter tree's items show, per category.
    TFilterGroupIndex::TGroups FShownGroups;
    // Set by DeviceDataChanged: the next refresh looks at every record.
    std::atomic<bool> FUnreportedChanges = false;
    // The device list's journal stamp at the last repaint for a refresh, and the clock's time at the
    // last such repaint of every row.
    std::uint64_t FRepaintStamp = 0;
    std::int32_t FRepaintedAll = 0;
    bool FShown = false;
    // The frame geometry of the last run, when RestoreViewSettings found one.
    QRect FStoredFrame;
    std::function<void(const QString&)> FErrorDisplay;

    TRadioInfoForm* FRadioInfoForm = nullptr;
    TDeviceDetailsForm* FDeviceDetailsForm = nullptr;
    TChooseLocationForm* FChooseLocationForm = nullptr;
    TAboutForm* FAboutForm = nullptr;

    TManualWindow* FManualWindow = nullptr;

    QTabWidget* FMainTabs = nullptr;
    QSplitter* FSplitter = nullptr;
    QCheckBox* FApplyFilterButton = nullptr;
    QCheckBox* FCheckBox1 = nullptr;
    QTreeView* FFilterTree = nullptr;
    QStandardItemModel* FFilterModel = nullptr;
    TDeviceTreeView* FDeviceTree = nullptr;
    TLogList* FLogList = nullptr;
    QLabel* FHintPanel = nullptr;
    QLabel* FScanPanel = nullptr;
    QTimer* FScanIndicatorFade = nullptr;
    QMenu* FDeviceManageMenu = nullptr;

    QAction* FExit = nullptr;
    QAction* FRadioInformation = nullptr;
    QAction* FSetLocation = nullptr;
    QAction* FAbout = nullptr;
    QAction* FHelp = nullptr;
    QAction* FDeleteDevice = nullptr;
    QAction* FClearLog = nullptr;
    QAction* FDeleteAllDevices = nullptr;
    QAction* FInspectDevice = nullptr;
    // The main menu's Inspect Device item, which alone carries Ctrl+I.
    QAction* FInspectDeviceItem = nullptr;
    QAction* FHideInactive = nullptr;
    QAction* FApplyFilter = nullptr;
    QAction* FExportDevices = nullptr;
    // Ctrl+C in the device list: the selected device's address to the clipboard.
    QAction* FCopyAddress = nullptr;
};

} // namespace orvelle
