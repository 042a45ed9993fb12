// The commands: captions, hints and shortcuts, the menus, the enabling rule, the confirmation box
// answered every way, and the commands that open the secondary windows.
#include "tests/support/MainFormTestSupport.h"

#include "base/Errors.h"
#include "windows/ChooseLocationForm.h"
#include "windows/DeviceDetailsForm.h"
#include "windows/main/DeviceCell.h"
#include "windows/main/ManualWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

namespace orvelle::test {
namespace {

// Fixture for the command tests. Each test starts from a fresh main form whose list holds two
// devices, Phone ending in :01 and Laptop ending in :02. Tests that select, delete or count rows
// depend on both rows being there.
class CommandsTest : public TAppTest {
protected:
    // BuildDeviceList runs after both AddDevice calls, so the rows exist in the view before any
    // test selects one.
    void SetUp() override {
        TAppTest::SetUp();
        NewForm();
        AddDevice("Phone", "(00:00:00:00:00:01)");
        AddDevice("Laptop", "(00:00:00:00:00:02)");
        FForm->BuildDeviceList();
    }

    // Finds an action by its object name among the form's children and returns null when none has
    // that name. Only the caption test asserts against null; the other tests dereference the
    // result directly.
    QAction* Action(const char* name) { return FForm->findChild<QAction*>(QLatin1String(name)); }

    // Reads the count while holding the device list lock, the same way every other read of the
    // list in these tests is guarded.
    int DeviceCount() {
        TDeviceListLock lock(Session->DeviceList());
        return Session->DeviceList().Count();
    }
};

// One table drives caption, status tip and shortcut checks for every named action. An empty
// QKeySequence in the table means the action must have no shortcut at all. InspectDevice and
// InspectDeviceItem share their caption and hint, but only the Item action carries Ctrl+I.
TEST_F(CommandsTest, ActionsCarryTheirCaptionsHintsAndShortcuts) {
    struct TCase {
        const char* Name;
        const char* Caption;
        const char* Hint;
        QKeySequence Shortcut;
    };
    const TCase cases[] = {
        {"Exit", "&Exit", "Close the Orvelle application", {}},
        {"RadioInformation",
         "&Radio Information...",
         "See information about the Bluetooth radios in this computer",
         {}},
        {"SetLocation", "Set &Location...", "Specify the current location",
         QKeySequence(Qt::CTRL | Qt::Key_L)},
        {"About", "&About Orvelle...", "See the version number and copyrigjt information", {}},
        {"Help", "&Help...", "Get help on Orvelle", QKeySequence(Qt::Key_F1)},
        {"DeleteDevice", "&Delete Device", "Delete the selected device from the list", {}},
        {"ClearLog", "&Clear Log", "Clear all messages from the log", {}},
        {"DeleteAllDevices", "Delete &All Devices", "Delete all devices from the list", {}},
        {"InspectDevice", "&Inspect Device...", "Inspect detailed information for the device", {}},
        {"InspectDeviceItem", "&Inspect Device...", "Inspect detailed information for the device",
         QKeySequence(Qt::CTRL | Qt::Key_I)},
        {"HideInactive", "Hide &Inactive Devices",
         "Hide devices which have not been active in the last 5 minutes", QKeySequence(Qt::CTRL | Qt::Key_H)},
        {"ApplyFilter", "&Apply Filter", "Apply the selected filter in the filter tree to the device list",
         QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"ExportDevices",
         "E&xport Devices...",
         "Save the devices shown in the list as a CSV or JSON file",
         {}},
        {"CopyAddress", "&Copy Address", "Copy the selected device's address", QKeySequence::Copy},
    };
    // The ASSERT ends the test at the first action that is missing and names it, so the text
    // checks never dereference null.
    for (const TCase& c : cases) {
        QAction* action = Action(c.Name);
        ASSERT_NE(action, nullptr) << c.Name;
        EXPECT_EQ(action->text().toStdString(), c.Caption);
        EXPECT_EQ(action->statusTip().toStdString(), c.Hint);
        EXPECT_EQ(action->shortcut(), c.Shortcut) << c.Name;
    }
}

// Flattens each menu into "caption:item|item", with "-" for each separator, and joins the menus
// with spaces. A single string comparison then covers menu order, item order and where the
// separators sit.
TEST_F(CommandsTest, MenusListTheActionsInOrder) {
    const auto texts = [](const QList<QAction*>& actions) {
        QStringList list;
        for (const QAction* action : actions)
            list.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return list.join(QLatin1Char('|'));
    };
    QStringList menus;
    // Every menu bar action is expected to carry a submenu, because menu() is dereferenced without
    // a check.
    for (QAction* menu : FForm->menuBar()->actions())
        menus.append(menu->text() + QLatin1Char(':') + texts(menu->menu()->actions()));
    EXPECT_EQ(menus.join(QLatin1Char(' ')).toStdString(),
              "&File:E&xport Devices...|-|&Exit &Configure:Set &Location...|-|&Radio Information... "
              "&Filter:&Apply Filter|Hide &Inactive Devices "
              "&Manage:&Inspect Device...|-|&Delete Device|Delete &All Devices|-|&Clear Log "
              "&Help:&Help...|-|&About Orvelle...");
    // The device context menu is a separate QMenu found by object name. It reuses only the inspect
    // and delete actions, with a separator between them.
    auto* context = FForm->findChild<QMenu*>(QStringLiteral("DeviceManageMenu"));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(texts(context->actions()).toStdString(), "&Inspect Device...|-|&Delete Device");
}

// Making an item active in an open menu should put that item's status tip into the HintPanel
// label. This is checked once for the menu bar and once for the context menu.
TEST_F(CommandsTest, HighlightedMenuItemShowsItsHintInTheFirstPanel) {
    auto* hint = FForm->findChild<QLabel*>(QStringLiteral("HintPanel"));
    // Index 1 is the Configure menu, following the order that MenusListTheActionsInOrder fixes.
    QMenu* configure = FForm->menuBar()->actions()[1]->menu();
    configure->popup(FForm->mapToGlobal(QPoint(10, 10)));
    configure->setActiveAction(Action("SetLocation"));
    EXPECT_EQ(hint->text(), QStringLiteral("Specify the current location"));
    configure->close();

    // A device is selected first because the delete action is enabled only while something is
    // selected, as the next test shows.
    SelectDevice("(00:00:00:00:00:01)");
    auto* context = FForm->findChild<QMenu*>(QStringLiteral("DeviceManageMenu"));
    context->popup(FForm->mapToGlobal(QPoint(300, 100)));
    context->setActiveAction(Action("DeleteDevice"));
    EXPECT_EQ(hint->text(), QStringLiteral("Delete the selected device from the list"));
    context->close();
}

// The three single-device commands follow the selection. They are disabled on a fresh form,
// enabled once a row is selected, and disabled again when the selection is cleared. Delete All
// stays enabled even with nothing selected.
TEST_F(CommandsTest, DeviceCommandsAreEnabledExactlyWhileADeviceIsSelected) {
    for (const char* name : {"DeleteDevice", "InspectDevice", "InspectDeviceItem"})
        EXPECT_FALSE(Action(name)->isEnabled()) << name;
    EXPECT_TRUE(Action("DeleteAllDevices")->isEnabled());
    SelectDevice("(00:00:00:00:00:02)");
    for (const char* name : {"DeleteDevice", "InspectDevice", "InspectDeviceItem"})
        EXPECT_TRUE(Action(name)->isEnabled()) << name;
    FForm->DeviceTree().clearSelection();
    EXPECT_FALSE(Action("DeleteDevice")->isEnabled());
}

TEST_F(CommandsTest, ShortcutsRunTheirCommandsFromTheKeyboard) {
    TChooseLocationForm choose(*Session, FForm.get());
    TDeviceDetailsForm details(*Session, choose, FForm.get());
    FForm->SetWindows(nullptr, &details, &choose, nullptr);
    ASSERT_TRUE(ActivateAndWait(FForm.get()));
    FForm->DeviceTree().setFocus();
    auto* apply = FForm->findChild<QCheckBox*>(QStringLiteral("ApplyFilterButton"));
    auto* hide = FForm->findChild<QCheckBox*>(QStringLiteral("CheckBox1"));

    // ApplyFilter starts out checked, so Ctrl+F turns it off. The checkbox unchecks and the filter
    // tree becomes disabled along with it.
    QTest::keyClick(FForm.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(Action("ApplyFilter")->isChecked());
    EXPECT_FALSE(apply->isChecked());
    EXPECT_FALSE(FForm->FilterTree().isEnabled());
    // Ctrl+H checks HideInactive, and the change reaches both the checkbox and the session flag.
    QTest::keyClick(FForm.get(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(Action("HideInactive")->isChecked());
    EXPECT_TRUE(hide->isChecked());
    EXPECT_TRUE(Session->HideInactive);

    // Counts the dialogs that open. Each closeWhenShown call arms one handler, which counts the
    // dialog and closes it with Escape.
    int shown = 0;
    const auto closeWhenShown = [&shown] {
        WhenModal([&shown](QWidget* dialog) {
            ++shown;
            PressKey(dialog, Qt::Key_Escape);
        });
    };
    closeWhenShown();
    QTest::keyClick(FForm.get(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(shown, 0) << "nothing is selected";
    CancelWhenModal();
    SelectDevice("(00:00:00:00:00:02)");
    closeWhenShown();
    QTest::keyClick(FForm.get(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(shown, 1);
    // Offscreen, no window manager gives the main window back its activation when a box closes.
    ASSERT_TRUE(ActivateAndWait(FForm.get()));
    closeWhenShown();
    // Ctrl+L opens the location chooser, which is the second dialog this test counts.
    QTest::keyClick(FForm.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(shown, 2);
}

// The checkboxes and the filter actions mirror each other in both directions. Triggering the
// action unchecks the box, and clicking the box checks the action and sets the session flag.
TEST_F(CommandsTest, CheckBoxesShowTheFilterActions) {
    auto* apply = FForm->findChild<QCheckBox*>(QStringLiteral("ApplyFilterButton"));
    auto* hide = FForm->findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
    EXPECT_EQ(apply->text(), QStringLiteral("&Apply Filter"));
    EXPECT_TRUE(apply->font().bold());
    EXPECT_EQ(hide->text(), QStringLiteral("Hide &Inactive Devices"));
    // ApplyFilter is checked on a freshly made form.
    EXPECT_TRUE(apply->isChecked());
    Action("ApplyFilter")->trigger();
    EXPECT_FALSE(apply->isChecked());
    hide->click();
    EXPECT_TRUE(Action("HideInactive")->isChecked());
    EXPECT_TRUE(hide->isChecked());
    EXPECT_TRUE(Session->HideInactive);
}

// How a confirmation box is answered.
enum TAnswer { anYes, anNo, anCancel, anEscape, anEnter };

// Arms a handler for the next modal box. It checks that the box is a QMessageBox titled Confirm
// with the question icon, then answers it in the requested way. Every caller arms it before
// triggering the command, so the handler is already waiting when the box opens.
void Answer(TAnswer answer) {
    WhenModal([answer](QWidget* box) {
        auto* message = qobject_cast<QMessageBox*>(box);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->windowTitle(), QStringLiteral("Confirm"));
        EXPECT_EQ(message->icon(), QMessageBox::Question);
        switch (answer) {
        case anYes:
            ClickButton(box, QStringLiteral("&Yes"));
            break;
        case anNo:
            ClickButton(box, QStringLiteral("&No"));
            break;
        case anCancel:
            ClickButton(box, QStringLiteral("Cancel"));
            break;
        case anEscape:
            PressKey(box, Qt::Key_Escape);
            break;
        // Enter is modelled by clicking the box's default button. The parameter table expects this
        // to delete just as Yes does, so for DeleteDevice the default button must be Yes.
        case anEnter:
            message->defaultButton()->click();
            break;
        }
    });
}

// One row of the parameter table. Every case starts from two devices and one log line;
// DevicesAfter and LogLinesAfter are the counts expected once the box is answered.
struct TConfirmCase {
    const char* Command;
    TAnswer Answer;
    int DevicesAfter;
    std::size_t LogLinesAfter;
};

// Lets gtest print a case readably. The answer is printed as its enum's integer value.
void PrintTo(const TConfirmCase& c, std::ostream* stream) {
    *stream << c.Command << " answered " << c.Answer;
}

// Builds instance names such as DeleteDeviceYes. The answers array is indexed by the enum value,
// so its order must match the order of TAnswer.
std::string ConfirmCaseName(const ::testing::TestParamInfo<TConfirmCase>& info) {
    static const char* const answers[] = {"Yes", "No", "Cancel", "Escape", "Enter"};
    return std::string(info.param.Command) + answers[info.param.Answer];
}

class ConfirmedCommandTest : public CommandsTest, public ::testing::WithParamInterface<TConfirmCase> {};

// After the answer, five views must agree: the session's device count, the session log, the
// LogList widget, the listed rows, and the error list, which must stay empty. The session file
// reloaded from disk must match them too.
TEST_P(ConfirmedCommandTest, OnlyYesCarriesTheCommandOut) {
    const TConfirmCase& c = GetParam();
    SelectDevice("(00:00:00:00:00:01)");
    Answer(c.Answer);
    Action(c.Command)->trigger();
    // Runs pending events so the list has been rebuilt and saved before anything is checked.
    Pump();
    EXPECT_EQ(DeviceCount(), c.DevicesAfter);
    EXPECT_EQ(Session->Log.size(), c.LogLinesAfter);
    EXPECT_EQ(FForm->findChild<QListWidget*>(QStringLiteral("LogList"))->count(),
              static_cast<int>(c.LogLinesAfter));
    EXPECT_EQ(static_cast<int>(ListedAddresses().size()), c.DevicesAfter);
    EXPECT_TRUE(Errors.empty());
    // Whatever the command did is in the session file.
    std::unique_ptr<TSessionState> saved(LoadSession());
    EXPECT_EQ(saved->Log.size(), c.LogLinesAfter);
    // The saved device list is compared only when the command changed the number of devices. When
    // two devices remain, only the saved log size is checked.
    if (c.DevicesAfter != 2) {
        TDeviceListLock lock(saved->DeviceList());
        EXPECT_EQ(saved->DeviceList().Count(), c.DevicesAfter);
    }
}

// Enter is tried only with DeleteDevice. The DeleteAllDevices rows answer with Yes, No and Escape,
// and the ClearLog rows with Yes, Cancel and Escape. Only Yes and Enter change anything; every
// other answer leaves two devices and one log line.
INSTANTIATE_TEST_SUITE_P(
    Answers, ConfirmedCommandTest,
    ::testing::Values(TConfirmCase{"DeleteDevice", anYes, 1, 1}, TConfirmCase{"DeleteDevice", anEnter, 1, 1},
                      TConfirmCase{"DeleteDevice", anNo, 2, 1}, TConfirmCase{"DeleteDevice", anCancel, 2, 1},
                      TConfirmCase{"DeleteDevice", anEscape, 2, 1},
                      TConfirmCase{"DeleteAllDevices", anYes, 0, 1},
                      TConfirmCase{"DeleteAllDevices", anNo, 2, 1},
                      TConfirmCase{"DeleteAllDevices", anEscape, 2, 1}, TConfirmCase{"ClearLog", anYes, 2, 0},
                      TConfirmCase{"ClearLog", anCancel, 2, 1}, TConfirmCase{"ClearLog", anEscape, 2, 1}),
    ConfirmCaseName);

// Deleting the selected device :02 must leave exactly :01 in the list, and no row may remain
// selected afterwards.
TEST_F(CommandsTest, DeleteDeviceRemovesTheSelectedDeviceOnly) {
    SelectDevice("(00:00:00:00:00:02)");
    Answer(anYes);
    Action("DeleteDevice")->trigger();
    Pump();
    EXPECT_EQ(ListedAddresses(), std::vector<std::string>{"(00:00:00:00:00:01)"});
    EXPECT_FALSE(FForm->DeviceTree().HasSelection());
}

// The first Yes empties the list. Triggering the command again on the empty list must still ask
// for confirmation, and the count stays at zero.
TEST_F(CommandsTest, DeleteAllDevicesOnAnEmptyListStillAsksAndRebuilds) {
    Answer(anYes);
    Action("DeleteAllDevices")->trigger();
    Pump();
    bool asked = false;
    WhenModal([&asked](QWidget* box) {
        asked = true;
        ClickButton(box, QStringLiteral("&Yes"));
    });
    Action("DeleteAllDevices")->trigger();
    Pump();
    EXPECT_TRUE(asked);
    EXPECT_EQ(DeviceCount(), 0);
}

// Clearing the log empties the LogList widget. The clock then moves ten seconds past TestNow, and
// the old form is destroyed before a new one is made. The new form's startup must leave exactly
// two lines in the session log, a scan start with an empty location and a scan finish.
TEST_F(CommandsTest, ClearLogThenRestartLeavesTheStartLineAndScanFinished) {
    Answer(anYes);
    Action("ClearLog")->trigger();
    EXPECT_EQ(FForm->findChild<QListWidget*>(QStringLiteral("LogList"))->count(), 0);
    FNow.Set(TestNow + 10);
    FForm.reset();
    NewForm();
    ASSERT_EQ(Session->Log.size(), 2u);
    EXPECT_EQ(Session->Log[0], "11/14/23 at 22:13:30: Scan started in location ");
    EXPECT_EQ(Session->Log[1], "11/14/23 at 22:13:30: Scan finished");
}

// Choosing "Lab" twice runs the same path twice. Each choice sets the session location and puts a
// move line at index 0 of the log, so the log grows from one line to three. The location list
// holds "Lab" only once, and existing devices keep their empty location.
TEST_F(CommandsTest, SetLocationLogsTheMoveAndTouchesNoDevice) {
    TChooseLocationForm choose(*Session, FForm.get());
    FForm->SetWindows(nullptr, nullptr, &choose, nullptr);
    for (int round = 0; round < 2; ++round) {
        WhenModal([](QWidget* dialog) {
            dialog->findChild<QComboBox*>()->setEditText(QStringLiteral("Lab"));
            ClickButton(dialog, QStringLiteral("OK"));
        });
        Action("SetLocation")->trigger();
        EXPECT_EQ(Session->Location(), "Lab");
        EXPECT_EQ(Session->Log[0], "11/14/23 at 22:13:20: Moved to location: Lab");
    }
    EXPECT_EQ(Session->Log.size(), 3u) << "the same location again is logged again";
    EXPECT_EQ(Session->LocationList, std::vector<std::string>{"Lab"});
    TDeviceListLock lock(Session->DeviceList());
    EXPECT_EQ(Session->DeviceList().FindDevice("(00:00:00:00:00:01)")->Location, "");
}

// Escaping the chooser leaves the location empty and the log at its single starting line.
TEST_F(CommandsTest, SetLocationCancelledChangesNothing) {
    TChooseLocationForm choose(*Session, FForm.get());
    FForm->SetWindows(nullptr, nullptr, &choose, nullptr);
    WhenModal([](QWidget* dialog) { PressKey(dialog, Qt::Key_Escape); });
    Action("SetLocation")->trigger();
    EXPECT_EQ(Session->Location(), "");
    EXPECT_EQ(Session->Log.size(), 1u);
}

// The clipboard is first filled with "before" as a sentinel. Ctrl+C with nothing selected must
// leave it unchanged; with :02 selected it must hold that address.
TEST_F(CommandsTest, CtrlCInTheDeviceListCopiesTheSelectedAddress) {
    ASSERT_TRUE(ActivateAndWait(FForm.get()));
    FForm->DeviceTree().setFocus();
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(&FForm->DeviceTree(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before")) << "nothing is selected";
    SelectDevice("(00:00:00:00:00:02)");
    QTest::keyClick(&FForm->DeviceTree(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("(00:00:00:00:00:02)"));
}

// Adds a device last seen 4000 seconds before TestNow; the default filter keeps it out of the
// list. Clicking the Name header sorts ascending by name, so both exports must put Laptop before
// Phone. The CSV header row ends in CRLF, and times are written in ISO 8601 form with a +00:00
// offset.
TEST_F(CommandsTest, ExportWritesTheShownDevicesInTheListsOrderWithTheToolsColumns) {
    AddDevice("Old", "(00:00:00:00:00:03)", TestNow - 4000);
    FForm->BuildDeviceList();
    // The header click sets the sort column; the rebuild that follows produces the rows the
    // exporter writes.
    FForm->DeviceTree().DeviceTreeHeaderClick(dcName);
    FForm->BuildDeviceList();
    const std::string csv = FDirectory.filePath(QStringLiteral("devices.csv")).toStdString();
    FForm->ExportDevices(csv, tfCsv);
    std::ifstream csvFile(csv, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(csvFile)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(text.starts_with("Name,Address,Type,Class,First seen,Last seen,Seen count,Location,Flags,"
                                 "Services,Transports,Address type,RSSI (dBm),TX power (dBm),Appearance,"
                                 "Maker,Manufacturer data,Service UUIDs\r\nLaptop,(00:00:00:00:00:02),"))
        << text;
    EXPECT_EQ(text.find("Old"), std::string::npos) << "the filter shows devices seen now only";
    EXPECT_NE(text.find(",2023-11-14T22:13:20+00:00,"), std::string::npos) << text;

    const std::string json = FDirectory.filePath(QStringLiteral("devices.json")).toStdString();
    FForm->ExportDevices(json, tfJson);
    std::ifstream jsonFile(json);
    // The JSON export is an array with one object per shown device, in list order. lastSeenSeconds
    // holds the raw seconds value, here exactly TestNow for Phone.
    const auto devices = nlohmann::json::parse(jsonFile);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]["name"], "Laptop");
    EXPECT_EQ(devices[1]["name"], "Phone");
    EXPECT_EQ(devices[1]["lastSeenSeconds"], TestNow);

    // Exporting into a directory that does not exist must throw EOrvelleError.
    EXPECT_THROW(
        FForm->ExportDevices(FDirectory.filePath(QStringLiteral("no/such/dir.csv")).toStdString(), tfCsv),
        EOrvelleError);
}

// F1 opens a TManualWindow as a child named ManualWindow. With no manual installed, its browser
// shows text naming manual.html. A second window, built directly on a page written to the test
// directory, must show that page's text.
TEST_F(CommandsTest, HelpShowsTheManualInTheProgramsOwnWindow) {
    ASSERT_TRUE(ActivateAndWait(FForm.get()));
    QTest::keyClick(FForm.get(), Qt::Key_F1);
    auto* manual = FForm->findChild<TManualWindow*>(QStringLiteral("ManualWindow"));
    ASSERT_NE(manual, nullptr);
    EXPECT_TRUE(manual->isVisible());
    // The tests run beside no installed manual: the window says where it looked.
    EXPECT_TRUE(manual->Browser().toPlainText().contains(QStringLiteral("manual.html")))
        << manual->Browser().toPlainText().toStdString();
    manual->close();

    const QString page = FDirectory.filePath(QStringLiteral("manual.html"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body><h1>Orvelle</h1><p>How to scan.</p></body></html>");
    file.close();
    TManualWindow window(page, nullptr);
    EXPECT_TRUE(window.Browser().toPlainText().contains(QStringLiteral("How to scan.")));
}

// InspectDeviceItem with nothing selected opens nothing. Inspecting the selected :02 opens the
// details form with SelectedAddress set to it, and Return in the tree opens it a second time.
TEST_F(CommandsTest, InspectDeviceOpensTheDetailsOfTheSelectedDevice) {
    TChooseLocationForm choose(*Session, FForm.get());
    TDeviceDetailsForm details(*Session, choose, FForm.get());
    FForm->SetWindows(nullptr, &details, &choose, nullptr);
    int shown = 0;
    const auto closeWhenShown = [&shown] {
        WhenModal([&shown](QWidget* dialog) {
            ++shown;
            PressKey(dialog, Qt::Key_Escape);
        });
    };

    Action("InspectDeviceItem")->trigger();
    EXPECT_EQ(shown, 0) << "nothing is selected";

    SelectDevice("(00:00:00:00:00:02)");
    closeWhenShown();
    Action("InspectDevice")->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(details.SelectedAddress, "(00:00:00:00:00:02)");

    closeWhenShown();
    PressKey(&FForm->DeviceTree(), Qt::Key_Return);
    EXPECT_EQ(shown, 2);

    // A device deleted behind the selection's back opens nothing.
    {
        TDeviceListLock lock(Session->DeviceList());
        // Removes the record at index 1, the second device added, which is the selected :02,
        // without going through the form.
        Session->DeviceList().Delete(1);
    }
    Action("InspectDevice")->trigger();
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(Errors.empty());
}

} // namespace
} // namespace orvelle::test
