// The main window's lifecycle: start-up with and without a session, the log across a restart, the
// refresh and rebuild requests, the scan indicator and the hint panel.
#include "tests/support/MainFormTestSupport.h"

#include "base/Trace.h"
#include "windows/main/DeviceCell.h"
#include "windows/main/LogList.h"
#include "windows/main/WindowPlacement.h"

#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusTipEvent>

#include <fstream>

namespace orvelle::test {
namespace {

using MainFormTest = TAppTest;

// Reads a row of the LogList widget; row 0 holds the newest line, as the restart test shows.
QString TopLogLine(TMainForm& form, int row = 0) {
    return form.findChild<QListWidget*>(QStringLiteral("LogList"))->item(row)->text();
}

// With no session file the window is placed at 932 by 585 within the screen, the log holds one
// start line, and the filter is Last Seen "Now" with no node selected and nothing listed.
TEST_F(MainFormTest, FirstStartWithoutSessionFileLogsTheStartAndFiltersToNow) {
    TMainForm& form = NewForm();
    const QRect available = form.screen()->availableGeometry();
    EXPECT_EQ(form.frameGeometry(), FirstPlacement(QSize(932, 585), available));
    EXPECT_TRUE(available.contains(form.frameGeometry())) << "the offscreen screen is 800 by 600";
    ASSERT_EQ(Session->Log.size(), 1u);
    // The location part is empty since no location was set.
    EXPECT_EQ(Session->Log[0], "11/14/23 at 22:13:20: Scan started in location ");
    EXPECT_EQ(TopLogLine(form).toStdString(), Session->Log[0]);
    EXPECT_EQ(form.FilterKind(), fkLastSeen);
    EXPECT_EQ(form.FilterValue(), "Now");
    EXPECT_TRUE(ListedAddresses().empty());
    EXPECT_TRUE(SelectedFilter().isEmpty());
    EXPECT_EQ(form.windowTitle().toStdString(), "Tamsholt Orvelle - Bluetooth Device Discovery");
    // The start line was saved at once.
    std::ifstream saved(SessionPath());
    EXPECT_TRUE(saved.good());
}

// The first window starts at TestNow and is destroyed at +60, logging Scan finished; the second
// starts at +120. Lines run newest first, so the new start sits on the finished line, one minute
// older.
TEST_F(MainFormTest, RestartShowsTheNewStartLineAboveTheScanFinishedLineOfTheRunBefore) {
    NewForm();
    FNow.Set(TestNow + 60);
    // Destroying the window logs Scan finished at the clock's current time.
    FForm.reset();
    FNow.Set(TestNow + 120);
    TMainForm& form = NewForm();
    ASSERT_EQ(Session->Log.size(), 3u);
    EXPECT_EQ(Session->Log[0], "11/14/23 at 22:15:20: Scan started in location ");
    EXPECT_EQ(Session->Log[1], "11/14/23 at 22:14:20: Scan finished");
    EXPECT_EQ(Session->Log[2], "11/14/23 at 22:13:20: Scan started in location ");
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(TopLogLine(form, row).toStdString(), Session->Log[static_cast<std::size_t>(row)]);
}

TEST_F(MainFormTest, ClosingSavesTheSessionAndDestructionLogsScanFinished) {
    NewForm();
    AddDevice("Phone", "(00:00:00:00:00:01)");
    // close() already saves the device; the later destruction saves again with Scan finished on
    // top.
    FForm->close();
    {
        std::unique_ptr<TSessionState> saved(LoadSession());
        // The loaded list is read under its own lock, as the live one is.
        TDeviceListLock lock(saved->DeviceList());
        EXPECT_EQ(saved->DeviceList().Count(), 1);
    }
    FForm.reset();
    std::unique_ptr<TSessionState> saved(LoadSession());
    ASSERT_FALSE(saved->Log.empty());
    EXPECT_EQ(saved->Log[0], "11/14/23 at 22:13:20: Scan finished");
}

TEST_F(MainFormTest, DestroyingTheWindowRightAfterARebuildLooksUpNoRecordOfTheGoneSession) {
    TMainForm& form = NewForm();
    AddDevice("Phone", "(00:00:00:00:00:01)");
    AddDevice("Watch", "(00:00:00:00:00:02)");
    // The first build is laid out by Pump; the second, without Pump, leaves its layout pending
    // when the window is destroyed.
    form.BuildDeviceList();
    Pump();
    // The rebuild leaves the rows' layout pending: closing the window in its destructor lays them out.
    form.BuildDeviceList();
    FForm.reset();
    std::unique_ptr<TSessionState> saved(LoadSession());
    TDeviceListLock lock(saved->DeviceList());
    // Destruction in that state must still leave both devices in the saved file.
    EXPECT_EQ(saved->DeviceList().Count(), 2);
}

TEST_F(MainFormTest, RefreshRepaintsWithoutAddingRowsAndRecountsTheFilterTree) {
    TMainForm& form = NewForm();
    // The refresh is posted before the device exists and runs in Pump after it is added: the tree
    // recounts it under "Now" but no list row appears.
    form.DeviceDataChanged();
    AddDevice("Phone", "(00:00:00:00:00:01)");
    Pump();
    EXPECT_TRUE(ListedAddresses().empty()) << "a refresh adds no row";
    // Row 1 is the first group under Last Seen.
    EXPECT_EQ(FilterTexts()[1], QStringLiteral("  Now (1)"));
}

TEST_F(MainFormTest, RebuildSavesTheSessionAndRebuildsBothViews) {
    TMainForm& form = NewForm();
    AddDevice("Phone", "(00:00:00:00:00:01)");
    form.DeviceListChanged();
    EXPECT_TRUE(ListedAddresses().empty()) << "the request runs later, from the event loop";
    Pump();
    // After Pump the device is listed, counted in the tree and found in the saved file.
    EXPECT_EQ(ListedAddresses(), std::vector<std::string>{"(00:00:00:00:00:01)"});
    EXPECT_EQ(FilterTexts()[1], QStringLiteral("  Now (1)"));
    std::unique_ptr<TSessionState> saved(LoadSession());
    TDeviceListLock lock(saved->DeviceList());
    EXPECT_EQ(saved->DeviceList().Count(), 1);
}

TEST_F(MainFormTest, UnknownRequestDoesNothing) {
    TMainForm& form = NewForm();
    AddDevice("Phone", "(00:00:00:00:00:01)");
    // Code 2 is a request the form does not act on: after Pump nothing is listed and the tree
    // keeps its four bare categories.
    QCoreApplication::postEvent(&form, new TListChangedEvent(2));
    Pump();
    EXPECT_TRUE(ListedAddresses().empty());
    EXPECT_EQ(FilterTexts().size(), 4u);
}

TEST_F(MainFormTest, RequestsAreTracedOnEntryAndExit) {
    // Tracing is on for TraceModule at level 1 around one rebuild request and one unknown request,
    // then set to 0 for a last request that must add no lines.
    TMainForm& form = NewForm(false);
    const std::string tracePath = FDirectory.filePath(QStringLiteral("trace.log")).toStdString();
    // Trace output goes to a file in the test directory; the test needs 0 from TraceStart to go
    // on.
    ASSERT_EQ(TraceStart(tracePath.c_str()), 0);
    TraceLevel(TraceModule, 1);
    form.DeviceListChanged();
    Pump();
    QCoreApplication::postEvent(&form, new TListChangedEvent(2));
    Pump();
    TraceLevel(TraceModule, 0);
    form.DeviceListChanged();
    Pump();
    TraceStop();

    std::ifstream trace(tracePath);
    std::string lines;
    // Only the form's lines are kept, so other trace lines do not disturb the comparison.
    for (std::string line; std::getline(trace, line);)
        if (line.find("TMainForm::") != std::string::npos)
            lines += line + "\n";
    // Six lines: the request call itself, its handling in UMListChanged, and the unknown request,
    // which UMListChanged enters and leaves too.
    EXPECT_EQ(lines, "[Bluetooth]TMainForm::DeviceListChanged Enter\n"
                     "[Bluetooth]TMainForm::DeviceListChanged Exit\n"
                     "[Bluetooth]TMainForm::UMListChanged Enter\n"
                     "[Bluetooth]TMainForm::UMListChanged Exit\n"
                     "[Bluetooth]TMainForm::UMListChanged Enter\n"
                     "[Bluetooth]TMainForm::UMListChanged Exit\n");
}

TEST_F(MainFormTest, ScanIndicatorShowsForFiveTicksAndRestartsItsCountdown) {
    TMainForm& form = NewForm(false);
    auto* panel = form.findChild<QLabel*>(QStringLiteral("ScanPanel"));
    ASSERT_NE(panel, nullptr);
    // Start shows "Scan"; five fade ticks keep it and the sixth clears it.
    form.StartScanIndicator();
    EXPECT_EQ(panel->text(), QStringLiteral("Scan"));
    for (int tick = 1; tick <= 5; ++tick) {
        form.ScanIndicatorFadeTimer();
        EXPECT_EQ(panel->text(), QStringLiteral("Scan")) << "tick " << tick;
    }
    form.ScanIndicatorFadeTimer();
    EXPECT_EQ(panel->text(), QString());

    // Restarting after three ticks resets the countdown to the full five.
    form.StartScanIndicator();
    for (int tick = 0; tick < 3; ++tick)
        form.ScanIndicatorFadeTimer();
    form.StartScanIndicator();
    for (int tick = 0; tick < 5; ++tick)
        form.ScanIndicatorFadeTimer();
    EXPECT_EQ(panel->text(), QStringLiteral("Scan")) << "a pass during the countdown starts it again";
    form.ScanIndicatorFadeTimer();
    EXPECT_EQ(panel->text(), QString());
    // Further ticks leave the count at -1 instead of running below it.
    for (int tick = 0; tick < 10; ++tick)
        form.ScanIndicatorFadeTimer();
    EXPECT_EQ(form.ScanIndicatorCount(), -1);
}

TEST_F(MainFormTest, HintPanelIsTheWindowWidthMinusSixtyAndShowsHints) {
    TMainForm& form = NewForm();
    auto* hint = form.findChild<QLabel*>(QStringLiteral("HintPanel"));
    ASSERT_NE(hint, nullptr);
    // The panel follows the outer width, frame included.
    auto* scan = form.findChild<QLabel*>(QStringLiteral("ScanPanel"));
    // Sizes the window so its outer frame is 700 pixels wide; 700 minus 60 gives 640 for the hint
    // while the scan panel is 30 wide, and each pixel beyond 30 comes off the hint.
    form.resize(700 - (form.frameGeometry().width() - form.width()), 500);
    EXPECT_EQ(form.frameGeometry().width(), 700);
    EXPECT_EQ(hint->width(), 640 - (scan->width() - 30)) << "a wider scan panel takes from the hint panel";
    form.resize(550, 400);
    EXPECT_EQ(form.width(), 550) << "the hint panel does not hold the window at its width";

    // A status tip sent to the form lands in the hint panel.
    QStatusTipEvent tip(QStringLiteral("Specify the current location"));
    QApplication::sendEvent(&form, &tip);
    EXPECT_EQ(hint->text(), QStringLiteral("Specify the current location"));
}

TEST_F(MainFormTest, StoredSessionIsShownAtStart) {
    {
        // The session is saved before the form exists, so start-up must load it: HideInactive is
        // checked, ApplyFilter keeps its checked state, and the stored line sits at row 1 under
        // the new start line.
        TSessionState stored;
        stored.HideInactive = true;
        stored.Log = {"11/13/23 at 10:00:00: Scan finished"};
        SaveSession(stored);
    }
    TMainForm& form = NewForm();
    EXPECT_TRUE(form.findChild<QAction*>(QStringLiteral("HideInactive"))->isChecked());
    EXPECT_TRUE(form.findChild<QAction*>(QStringLiteral("ApplyFilter"))->isChecked());
    EXPECT_EQ(TopLogLine(form, 1), QStringLiteral("11/13/23 at 10:00:00: Scan finished"));
}

TEST_F(MainFormTest, ScanPanelHoldsItsTextWholeAtAnyFontSize) {
    // For each pixel size the application font changes before a new form is made, so the panel is
    // laid out in that font; it must fit the word "Scan" and stay at least 30 wide.
    for (int pixels : {11, 16, 22}) {
        QFont font = QApplication::font();
        font.setPixelSize(pixels);
        QApplication::setFont(font);
        FForm.reset();
        TMainForm& form = NewForm(false);
        auto* panel = form.findChild<QLabel*>(QStringLiteral("ScanPanel"));
        form.StartScanIndicator();
        EXPECT_GE(panel->contentsRect().width(),
                  panel->fontMetrics().horizontalAdvance(QStringLiteral("Scan")))
            << pixels << " pixels";
        EXPECT_GE(panel->width(), 30);
    }
    // Restores the default font so later tests are not laid out at 22 pixels.
    QApplication::setFont(QFont());
}

TEST(WindowPlacement, TheWholeWindowIsOnScreenAtEveryScale) {
    // A 1280 by 1024 screen with a 32-pixel panel at the top, at scale factors 1, 1.5 and 2.
    for (const QRect& available : {QRect(0, 32, 1280, 992), QRect(0, 21, 853, 661), QRect(0, 16, 640, 496)}) {
        const QRect first = FirstPlacement(QSize(932, 585), available);
        EXPECT_TRUE(available.contains(first)) << available.width();
        EXPECT_EQ(first.size(), QSize(932, 585).boundedTo(available.size()));
        EXPECT_LE(std::abs(first.center().x() - available.center().x()), 1);
    }
    // A stored place from a larger screen comes back whole.
    EXPECT_EQ(KeptOnScreen(QRect(-292, -74, 932, 585), QRect(0, 0, 640, 512)), QRect(0, 0, 640, 512));
    EXPECT_EQ(KeptOnScreen(QRect(900, 700, 400, 300), QRect(0, 0, 1280, 1024)), QRect(880, 700, 400, 300));
    EXPECT_EQ(KeptOnScreen(QRect(10, 20, 400, 300), QRect(0, 0, 1280, 1024)), QRect(10, 20, 400, 300));
}

TEST_F(MainFormTest, ViewSettingsComeBackInTheNextRunAndStayOnTheScreen) {
    const QString file = FDirectory.filePath(QStringLiteral("orvelle.ini"));
    QRect saved;
    {
        TMainForm& form = NewForm();
        // The window is moved and resized away from its first placement, and the splitter and
        // Location column are set, so each restored value can be told from a default.
        form.resize(700, 450);
        form.move(20, 30);
        saved = form.frameGeometry();
        ASSERT_NE(saved, FirstPlacement(QSize(932, 585), form.screen()->availableGeometry()));
        form.findChild<QSplitter*>(QStringLiteral("Splitter1"))->setSizes({150, 450});
        form.DeviceTree().header()->resizeSection(dcLocation, 123);
        QSettings settings(file, QSettings::IniFormat);
        form.SaveViewSettings(settings);
    }
    FForm.reset();
    // A new form restores the file before it is shown; showing it must not move it from the stored
    // frame.
    TMainForm& form = NewForm(false);
    {
        const QSettings settings(file, QSettings::IniFormat);
        form.RestoreViewSettings(settings);
    }
    form.show();
    EXPECT_EQ(form.frameGeometry(), saved);
    EXPECT_EQ(form.findChild<QSplitter*>(QStringLiteral("Splitter1"))->sizes().value(0), 150);
    EXPECT_EQ(form.DeviceTree().header()->sectionSize(dcLocation), 123);

    // A place that the screen no longer holds is brought back onto it.
    FForm.reset();
    {
        QSettings settings(file, QSettings::IniFormat);
        // Overwrites the stored frame with one 2000 wide at a negative place, which the 800 by 600
        // offscreen screen cannot hold.
        settings.setValue(QStringLiteral("MainWindow/geometry"), QRect(-292, -74, 2000, 585));
    }
    TMainForm& moved = NewForm(false);
    moved.RestoreViewSettings(QSettings(file, QSettings::IniFormat));
    moved.show();
    EXPECT_TRUE(moved.screen()->availableGeometry().contains(moved.frameGeometry()));
}

TEST_F(MainFormTest, ColumnWidthsSavedBeforeTheSignalColumnStillLoad) {
    const QString file = FDirectory.filePath(QStringLiteral("orvelle.ini"));
    {
        QSettings settings(file, QSettings::IniFormat);
        // Four widths as stored before the Signal column, one fewer than the header now has.
        settings.setValue(QStringLiteral("MainWindow/columnWidths"), QVariantList{111, 122, 133, 144});
    }
    TMainForm& form = NewForm(false);
    // The Signal column's width before restore, which the shorter list must leave alone.
    const int signalWidth = form.DeviceTree().header()->sectionSize(dcSignalMaker);
    form.RestoreViewSettings(QSettings(file, QSettings::IniFormat));
    QHeaderView& header = *form.DeviceTree().header();
    EXPECT_EQ(header.count(), 5);
    EXPECT_EQ((std::vector<int>{header.sectionSize(dcName), header.sectionSize(dcSeen),
                                header.sectionSize(dcTypeFlags), header.sectionSize(dcLocation)}),
              (std::vector<int>{111, 122, 133, 144}));
    EXPECT_EQ(header.sectionSize(dcSignalMaker), signalWidth);
    EXPECT_GT(signalWidth, 0);
}

TEST_F(MainFormTest, LogRowsShowEachLineWholeAndCopyTheStoredText) {
    // The blank line becomes a spaced em dash and the trailing \r\n is dropped, so each entry
    // shows whole in one row; a one-line text passes unchanged.
    EXPECT_EQ(
        LogRowText(QStringLiteral("12:00: Unable to start device lookup.\n\nError: The Bluetooth "
                                  "service is not running.\r\n")),
        QStringLiteral("12:00: Unable to start device lookup. \u2014 Error: The Bluetooth service is not "
                       "running."));
    EXPECT_EQ(LogRowText(QStringLiteral("one line")), QStringLiteral("one line"));

    TMainForm& form = NewForm();
    form.AddLogLine("Unable to start device lookup.\n\nError: The Bluetooth service is not running.\r\n");
    auto* log = form.findChild<TLogList*>(QStringLiteral("LogList"));
    ASSERT_NE(log, nullptr);
    // The row shows the joined text; the tool tip keeps the blank line and ends with a bare \n in
    // place of \r\n.
    EXPECT_TRUE(log->item(0)->text().endsWith(
        QStringLiteral("lookup. \u2014 Error: The Bluetooth service is not running.")))
        << log->item(0)->text().toStdString();
    EXPECT_TRUE(log->item(0)->toolTip().endsWith(
        QStringLiteral("lookup.\n\nError: The Bluetooth service is not running.\n")));
    EXPECT_TRUE(Session->Log[0].ends_with("running.\r\n")) << "the stored line is unchanged";

    // Rows 0 and 1 are the new error line and the start line.
    log->item(0)->setSelected(true);
    log->item(1)->setSelected(true);
    log->setFocus();
    QApplication::clipboard()->clear();
    // The copy takes each selected row's tool tip, each followed by a newline, not the shown text.
    log->CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), log->item(0)->toolTip() + QStringLiteral("\n") +
                                                     log->item(1)->toolTip() + QStringLiteral("\n"));
    // The context menu has a single action, bound to the platform's standard Copy keys.
    EXPECT_EQ(log->contextMenuPolicy(), Qt::ActionsContextMenu);
    ASSERT_EQ(log->actions().size(), 1);
    EXPECT_EQ(log->actions()[0]->shortcut(), QKeySequence(QKeySequence::Copy));
}

TEST_F(MainFormTest, FilterTreeKeepsItsScrollPositionAndCollapsedCategoriesAcrossRebuilds) {
    TMainForm& form = NewForm();
    // Sixty devices in distinct rooms give Location sixty groups, more than a 300 pixel tall
    // window shows, so the tree can scroll.
    for (int i = 0; i < 60; ++i)
        AddDevice("Device", "(00:00:00:00:01:" + std::to_string(10 + i) + ")", TestNow,
                  "Room " + std::to_string(i));
    form.resize(500, 300);
    form.BuildFilterTree();
    QTreeView& tree = form.FilterTree();
    QScrollBar* bar = tree.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 20);
    bar->setValue(20);
    // Collapses Last Seen, row 0; the rebuild must keep that, the scroll value 20 and Location,
    // row 1, expanded.
    tree.collapse(tree.model()->index(0, 0));
    form.BuildFilterTree();
    EXPECT_EQ(bar->value(), 20);
    EXPECT_FALSE(tree.isExpanded(tree.model()->index(0, 0)));
    EXPECT_TRUE(tree.isExpanded(tree.model()->index(1, 0)));
}

} // namespace
} // namespace orvelle::test
