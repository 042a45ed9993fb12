// The main window's commands: the actions with their captions, hints and shortcuts, the main menu,
// the device list's context menu, the check boxes bound to the filter actions, the enabling rule and
// the handlers.
#include "base/Errors.h"
#include "inventory/SessionSaver.h"
#include "inventory/SessionState.h"
#include "windows/AboutForm.h"
#include "windows/ChooseLocationForm.h"
#include "windows/DeviceDetailsForm.h"
#include "windows/DisplayText.h"
#include "windows/RadioInfoForm.h"
#include "windows/main/ConfirmBox.h"
#include "windows/main/DeviceTreeView.h"
#include "windows/main/MainForm.h"
#include "windows/main/Manual.h"
#include "windows/main/ManualWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTreeView>

#include <fstream>

namespace orvelle {

namespace {

// Makes CHECKBOX show ACTION: its caption, hint, checked and enabled state; a click runs the action.
void BindCheckBox(QCheckBox* checkBox, QAction* action) {
    // show copies every state the check box mirrors from the action. It runs once here and again
    // on each change or toggle of the action, so the box follows the action after every click.
    const auto show = [checkBox, action] {
        checkBox->setText(action->text());
        checkBox->setStatusTip(action->statusTip());
        checkBox->setEnabled(action->isEnabled());
        checkBox->setChecked(action->isChecked());
    };
    show();
    QObject::connect(action, &QAction::changed, checkBox, show);
    QObject::connect(action, &QAction::toggled, checkBox, show);
    // The action toggles itself when triggered; the check box's own toggle is undone by show().
    QObject::connect(checkBox, &QCheckBox::clicked, action, [action] { action->trigger(); });
}

} // namespace

// The action is parented to the form, so it lives as long as the window. The caption and hint are
// read as Latin-1. The name becomes the object name, so findChild can look the action up by it.
// Each trigger calls HANDLER on this form, wrapped in Guarded.
QAction* TMainForm::NewAction(const char* name, const char* caption, const char* hint,
                              void (TMainForm::*handler)()) {
    auto* action = new QAction(QString::fromLatin1(caption), this);
    action->setObjectName(QLatin1String(name));
    action->setStatusTip(QString::fromLatin1(hint));
    connect(action, &QAction::triggered, this,
            [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    return action;
}

// This needs FDeviceTree, FApplyFilterButton and FCheckBox1 to exist already, because it attaches
// to and binds them. CreateMenus needs the action fields this fills in. The closing
// ActionList1Update makes the selection-dependent actions start in the right state, which is
// disabled while nothing is selected.
void TMainForm::CreateActions() {
    FExit = NewAction("Exit", "&Exit", "Close the Orvelle application", &TMainForm::ExitExecute);
    FRadioInformation = NewAction("RadioInformation", "&Radio Information...",
                                  "See information about the Bluetooth radios in this computer",
                                  &TMainForm::RadioInformationExecute);
    FSetLocation = NewAction("SetLocation", "Set &Location...", "Specify the current location",
                             &TMainForm::SetLocationExecute);
    FSetLocation->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    FAbout = NewAction("About", "&About Orvelle...", "See the version number and copyrigjt information",
                       &TMainForm::AboutExecute);
    FHelp = NewAction("Help", "&Help...", "Get help on Orvelle", &TMainForm::HelpExecute);
    FHelp->setShortcut(QKeySequence(Qt::Key_F1));
    FDeleteDevice = NewAction("DeleteDevice", "&Delete Device", "Delete the selected device from the list",
                              &TMainForm::DeleteDeviceExecute);
    FClearLog =
        NewAction("ClearLog", "&Clear Log", "Clear all messages from the log", &TMainForm::ClearLogExecute);
    FDeleteAllDevices = NewAction("DeleteAllDevices", "Delete &All Devices",
                                  "Delete all devices from the list", &TMainForm::DeleteAllDevicesExecute);
    // FInspectDevice and FInspectDeviceItem share a caption and a handler. FInspectDevice goes in
    // the device list's context menu, while FInspectDeviceItem goes in the Manage menu and carries
    // Ctrl+I.
    FInspectDevice =
        NewAction("InspectDevice", "&Inspect Device...", "Inspect detailed information for the device",
                  &TMainForm::InspectDeviceExecute);
    FInspectDeviceItem =
        NewAction("InspectDeviceItem", "&Inspect Device...", "Inspect detailed information for the device",
                  &TMainForm::InspectDeviceExecute);
    FInspectDeviceItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    FHideInactive = NewAction("HideInactive", "Hide &Inactive Devices",
                              "Hide devices which have not been active in the last 5 minutes",
                              &TMainForm::HideInactiveExecute);
    FHideInactive->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    // Qt flips a checkable action's state before it emits triggered, so HideInactiveExecute
    // already reads the new state.
    FHideInactive->setCheckable(true);
    FApplyFilter = NewAction("ApplyFilter", "&Apply Filter",
                             "Apply the selected filter in the filter tree to the device list",
                             &TMainForm::ApplyFilterExecute);
    FApplyFilter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // ApplyFilterExecute relies on this, reading the already-toggled state just as
    // HideInactiveExecute does.
    FApplyFilter->setCheckable(true);
    FExportDevices = NewAction("ExportDevices", "E&xport Devices...",
                               "Save the devices shown in the list as a CSV or JSON file",
                               &TMainForm::ExportDevicesExecute);
    FCopyAddress = NewAction("CopyAddress", "&Copy Address", "Copy the selected device's address",
                             &TMainForm::CopyAddressExecute);
    FCopyAddress->setShortcut(QKeySequence::Copy);
    // Only while the device list has the focus: the log has its own Copy.
    FCopyAddress->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // FCopyAddress is left out of the window's list below and out of every menu. Being added only
    // to the device tree, with the shortcut context above, keeps Ctrl+C limited to that tree.
    FDeviceTree->addAction(FCopyAddress);

    // Shortcuts work while the window is active, whichever control has the focus.
    addActions({FExit, FRadioInformation, FSetLocation, FAbout, FHelp, FDeleteDevice, FClearLog,
                FDeleteAllDevices, FInspectDevice, FInspectDeviceItem, FHideInactive, FApplyFilter,
                FExportDevices});

    // These run after setCheckable, so the first show() already gives each box its check state.
    BindCheckBox(FApplyFilterButton, FApplyFilter);
    BindCheckBox(FCheckBox1, FHideInactive);
    ActionList1Update();
}

// The menu bar and the context menu hold the same action objects, so enabling or checking an
// action shows in every place it appears.
void TMainForm::CreateMenus() {
    QMenuBar* menu = menuBar();
    menu->setObjectName(QStringLiteral("MainMenu"));
    QMenu* file = menu->addMenu(QStringLiteral("&File"));
    file->addAction(FExportDevices);
    file->addSeparator();
    file->addAction(FExit);
    QMenu* configure = menu->addMenu(QStringLiteral("&Configure"));
    configure->addAction(FSetLocation);
    configure->addSeparator();
    configure->addAction(FRadioInformation);
    QMenu* filter = menu->addMenu(QStringLiteral("&Filter"));
    filter->addAction(FApplyFilter);
    filter->addAction(FHideInactive);
    QMenu* manage = menu->addMenu(QStringLiteral("&Manage"));
    manage->addAction(FInspectDeviceItem);
    manage->addSeparator();
    manage->addAction(FDeleteDevice);
    manage->addAction(FDeleteAllDevices);
    manage->addSeparator();
    manage->addAction(FClearLog);
    QMenu* help = menu->addMenu(QStringLiteral("&Help"));
    help->addAction(FHelp);
    help->addSeparator();
    help->addAction(FAbout);

    // The context menu is built once and reused for every request.
    FDeviceManageMenu = new QMenu(this);
    FDeviceManageMenu->setObjectName(QStringLiteral("DeviceManageMenu"));
    FDeviceManageMenu->addAction(FInspectDevice);
    FDeviceManageMenu->addSeparator();
    FDeviceManageMenu->addAction(FDeleteDevice);
    FDeviceTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FDeviceTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        // A scroll area reports the position of customContextMenuRequested in viewport
        // coordinates, so it is mapped from the viewport and not from the tree.
        FDeviceManageMenu->popup(FDeviceTree->viewport()->mapToGlobal(position));
    });
}

// Only the three selection-dependent actions are switched here. Copy Address stays enabled and
// checks the selection itself. The handlers check again because the state can change between an
// update and a trigger.
void TMainForm::ActionList1Update() {
    const bool selected = FDeviceTree->HasSelection();
    FDeleteDevice->setEnabled(selected);
    FInspectDevice->setEnabled(selected);
    FInspectDeviceItem->setEnabled(selected);
}

void TMainForm::ExitExecute() {
    close();
}

// A dialog that was never created makes this do nothing.
void TMainForm::RadioInformationExecute() {
    if (FRadioInfoForm)
        FRadioInfoForm->exec();
}

// The location changes only on Accepted. The log line reads the location back from the session
// after it has been set.
void TMainForm::SetLocationExecute() {
    if (!FChooseLocationForm || FChooseLocationForm->exec() != QDialog::Accepted)
        return;
    Session->SetLocation(FChooseLocationForm->ChosenLocation);
    AddLogLine("Moved to location: " + Session->Location());
}

void TMainForm::AboutExecute() {
    if (FAboutForm)
        FAboutForm->exec();
}

// The window is created once, at the first request, and kept as a child of the form, so ManualPath
// is looked up only then. It is shown modeless, and later calls just show it again and bring it to
// the front.
void TMainForm::HelpExecute() {
    // The program shows the manual itself: a desktop without a registered browser would show nothing.
    if (!FManualWindow)
        FManualWindow = new TManualWindow(ManualPath(), this);
    FManualWindow->show();
    FManualWindow->raise();
    FManualWindow->activateWindow();
}

// The extension decides the format first and the chosen filter second. For example, "list.json"
// with the CSV filter gives JSON, "list" with the JSON filter gives JSON, "list.csv" with the JSON
// filter gives CSV, and "list.txt" with the CSV filter gives CSV.
void TMainForm::ExportDevicesExecute() {
    const QString csv = QStringLiteral("CSV (*.csv)");
    const QString json = QStringLiteral("JSON (*.json)");
    QString chosenFilter = csv;
    QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export Devices"), QStringLiteral("devices.csv"),
                                     csv + QStringLiteral(";;") + json, &chosenFilter);
    if (path.isEmpty())
        return;
    const bool asJson = path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive) ||
                        (chosenFilter == json && !path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive));
    // encodeName turns the path into the file system's 8-bit form for std::ofstream.
    ExportDevices(QFile::encodeName(path).toStdString(), asJson ? tfJson : tfCsv);
}

// Rows follow the model's order, so the export holds exactly what the list shows after filtering.
// A model row whose address is no longer in the device list is skipped. The rows are copied under
// the lock, and the file is written only after the lock is released.
void TMainForm::ExportDevices(const std::string& path, TTableFormat format) {
    std::vector<TDeviceRow> rows;
    {
        TDeviceList& list = Session->DeviceList();
        TDeviceListLock lock(list);
        const TDeviceListModel& model = FDeviceTree->Model();
        for (int row = 0; row < model.rowCount(); ++row)
            if (TBTDevice* device = list.FindDevice(model.Address(row)))
                rows.push_back(DeviceRowOf(*device));
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file)
        WriteDeviceTable(file, rows, format);
    // The stream is closed before the test, so a failure to open the file, to write it, or to
    // flush it on close all end in the exception.
    file.close();
    if (!file)
        throw EOrvelleError("Unable to create file: " + path);
}

void TMainForm::CopyAddressExecute() {
    if (FDeviceTree->HasSelection())
        QApplication::clipboard()->setText(TextToQString(FDeviceTree->SelectedAddress()));
}

// The device is looked up again under the lock after the confirmation, because the list may have
// changed while the question was open. A device that has gone leaves the list as it is and skips
// DeviceListChanged.
void TMainForm::DeleteDeviceExecute() {
    if (!FDeviceTree->HasSelection())
        return;
    if (!Confirm(this, QStringLiteral("Are you sure you want to delete the selected device?")))
        return;
    const std::string address = FDeviceTree->SelectedAddress();
    {
        TDeviceListLock lock(Session->DeviceList());
        TDeviceList& list = Session->DeviceList();
        const TBTDevice* device = list.FindDevice(address);
        if (!device)
            return;
        // Delete takes an index, so the index is found by comparing device addresses in memory
        // with the pointer FindDevice returned.
        for (int i = 0; i < list.Count(); ++i) {
            if (&list.GetDevice(i) == device) {
                list.Delete(i);
                break;
            }
        }
    }
    // This is called only after the lock's scope has ended.
    DeviceListChanged();
}

// The list is emptied under its lock, and the view is refreshed after the lock is released, just
// as for a single delete.
void TMainForm::DeleteAllDevicesExecute() {
    if (!Confirm(this, QStringLiteral("Are you sure you want to delete all discovered devices?")))
        return;
    {
        TDeviceListLock lock(Session->DeviceList());
        Session->DeviceList().Clear();
    }
    DeviceListChanged();
}

void TMainForm::ClearLogExecute() {
    if (!Confirm(this, QStringLiteral("Are you sure you want to delete all messages from the log?")))
        return;
    // The cleared log is shown at once and saved right away, so it stays cleared in the stored
    // session.
    Session->Log.clear();
    FillLogList();
    FSaver->Save(*Session, SessionFileName());
}

void TMainForm::InspectDeviceExecute() {
    if (!FDeviceTree->HasSelection() || !FDeviceDetailsForm)
        return;
    {
        TDeviceListLock lock(Session->DeviceList());
        const TBTDevice* device = Session->DeviceList().FindDevice(FDeviceTree->SelectedAddress());
        if (!device)
            return;
        // The form receives only the address, not the device pointer, because the pointer is valid
        // only while the lock is held.
        FDeviceDetailsForm->SelectedAddress = device->Address;
    }
    // The lock is never held while the window is open: the scan goes on meanwhile.
    FDeviceDetailsForm->exec();
}

void TMainForm::HideInactiveExecute() {
    // The setting is kept in the session, where the device filter reads it.
    Session->HideInactive = FHideInactive->isChecked();
    DeviceListChanged();
}

// Unchecking disables the filter tree and resets the kind to fkNone, so the list shows every
// device apart from the hidden inactive ones. Checking only enables the tree, and FFilterKind
// stays as it is until the tree's selection changes.
void TMainForm::ApplyFilterExecute() {
    if (FApplyFilter->isChecked()) {
        FFilterTree->setEnabled(true);
    } else {
        FFilterTree->setEnabled(false);
        FFilterKind = fkNone;
    }
    BuildDeviceList();
}

} // namespace orvelle
