// The device list: what each cell shows and what the model serves for it, the sort cycle, the kept
// selection, keyboard search, and the gestures that select, inspect and open the context menu.
#include "tests/support/MainFormTestSupport.h"

#include "inventory/Descriptions.h"
#include "resources/Images.h"
#include "sdp/CompanyNames.h"
#include "windows/main/DeviceCell.h"

#include <QHeaderView>
#include <QMenu>
#include <QStyleFactory>
#include <QTest>

namespace orvelle::test {
namespace {

using DeviceListTest = TAppTest;

// Builds each cell straight from a record. The device counts as active up to and including 300
// seconds since last seen, and as inactive from 301. With FirstSeen one hour before TestNow and
// the loop leaving the age at 301, the seen cell's two lines show one hour and five minutes and
// one second before TestNow.
TEST_F(DeviceListTest, CellsShowTheRecordAndGreyOnlyAfterThreeHundredSeconds) {
    TBTDevice device;
    device.Name = "Organizer";
    device.Address = "(00:0A:3A:54:12:34)";
    device.FirstSeen = TestNow - 3600;
    device.SeenCount = 3;
    device.Location = "Lab";
    device.SetMajorClass(2);
    device.SetMinorClass(3);

    struct TCase {
        std::int32_t Age;
        bool Active;
    };
    // The loop's last case leaves LastSeen at TestNow - 301, which the seen-cell checks below
    // depend on.
    for (const TCase& c : {TCase{0, true}, TCase{300, true}, TCase{301, false}}) {
        device.LastSeen = TestNow - c.Age;
        EXPECT_EQ(DeviceCellOf(device, dcName).Active, c.Active) << "age " << c.Age;
    }

    const TDeviceCell name = DeviceCellOf(device, dcName);
    // The name cell takes its picture from the record's Type, draws its first line bold, and puts
    // the address on the second line.
    EXPECT_EQ(name.Picture, device.Type);
    EXPECT_TRUE(name.Line1Bold);
    EXPECT_EQ(name.Line1, QStringLiteral("Organizer"));
    EXPECT_EQ(name.Line2, QStringLiteral("(00:0A:3A:54:12:34)"));

    const TDeviceCell seen = DeviceCellOf(device, dcSeen);
    EXPECT_EQ(seen.Line1, QStringLiteral("11/14/23 at 21:13:20"));
    EXPECT_EQ(seen.Count, QStringLiteral("(3)"));
    EXPECT_EQ(seen.Line2, QStringLiteral("11/14/23 at 22:08:19"));

    // The type cell's first line comes from the class-of-device text for major 2 and minor 3, and
    // its second line from the flags text.
    const TDeviceCell type = DeviceCellOf(device, dcTypeFlags);
    EXPECT_EQ(type.Line1.toStdString(), ClassOfDeviceText(2, 3));
    EXPECT_EQ(type.Line2.toStdString(), FlagsText(device));
    EXPECT_EQ(DeviceCellOf(device, dcLocation).Line1, QStringLiteral("Lab"));
    // A Picture of -1 means the cell draws no image.
    EXPECT_EQ(DeviceCellOf(device, dcLocation).Picture, -1);
}

// This LE-only device has no class, so its picture and type line come from Appearance 0x00C1:
// dtPDA and "Watch: Sports Watch". The stored Type stays dtOther. The flags line reads "LE", and
// the signal cell shows the RSSI in dBm with the maker name that CompanyName gives for the
// manufacturer data's id 76.
TEST_F(DeviceListTest, LowEnergyCellsShowAppearanceFlagsSignalAndMaker) {
    TBTDevice device;
    device.Address = "(C1:22:33:44:55:66)";
    device.Transports = {ltLE};
    device.AddressType = atStaticRandom;
    device.Appearance = 0x00C1;
    device.RSSI = -58;
    device.ManufacturerData = {ManufacturerDataEntry(76, "\x02")};
    EXPECT_EQ(DeviceCellOf(device, dcName).Picture, dtPDA);
    EXPECT_EQ(device.Type, dtOther) << "the stored type is left alone";
    const TDeviceCell type = DeviceCellOf(device, dcTypeFlags);
    EXPECT_EQ(type.Line1, QStringLiteral("Watch: Sports Watch"));
    EXPECT_EQ(type.Line2, QStringLiteral("LE"));
    const TDeviceCell signal = DeviceCellOf(device, dcSignalMaker);
    EXPECT_EQ(signal.Line1, QStringLiteral("-58 dBm"));
    EXPECT_EQ(signal.Line2.toStdString(), CompanyName(76));
    EXPECT_EQ(signal.Picture, -1);

    // A classic device shows nothing in the signal column without a level, and its class wins.
    TBTDevice classic;
    classic.Address = "(00:0A:3A:54:12:34)";
    classic.SetMajorClass(2);
    classic.SetMinorClass(3);
    classic.Appearance = 0x00C1;
    // With a class set, the class decides the picture and the type line, even though Appearance is
    // also set.
    EXPECT_EQ(DeviceCellOf(classic, dcName).Picture, dtPhone);
    EXPECT_EQ(DeviceCellOf(classic, dcTypeFlags).Line1.toStdString(), ClassOfDeviceText(2, 3));
    EXPECT_EQ(DeviceCellOf(classic, dcSignalMaker).Line1, QString());
    EXPECT_EQ(DeviceCellOf(classic, dcSignalMaker).Line2, QString());
}

// The name and location are given as UTF-8 bytes and must reach the cells as the same characters
// as the QString literals. That includes a code point beyond U+FFFF, which QString stores as a
// surrogate pair.
TEST_F(DeviceListTest, CellsShowTextsInAnyScript) {
    TBTDevice device;
    device.Name =
        "J\xC3\xBCrgen\xE2\x80\x99s \xE5\xB0\x8F\xE7\xB1\xB3\xE6\x89\x8B\xE7\x8E\xAF 8 \xF0\x9F\x8E\xA7";
    device.Location = "\xD0\x9A\xD1\x83\xD1\x85\xD0\xBD\xD1\x8F";
    EXPECT_EQ(DeviceCellOf(device, dcName).Line1,
              QStringLiteral("J\u00FCrgen\u2019s \u5C0F\u7C73\u624B\u73AF 8 \U0001F3A7"));
    EXPECT_EQ(DeviceCellOf(device, dcLocation).Line1, QStringLiteral("\u041A\u0443\u0445\u043D\u044F"));
}

// A time of zero produces empty first-seen and last-seen lines, while the seen count is still
// shown.
TEST_F(DeviceListTest, TimeZeroShowsNothingButTheSeenCount) {
    TBTDevice device;
    device.FirstSeen = 0;
    device.LastSeen = 0;
    device.SeenCount = 7;
    const TDeviceCell seen = DeviceCellOf(device, dcSeen);
    EXPECT_EQ(seen.Line1, QString());
    EXPECT_EQ(seen.Count, QStringLiteral("(7)"));
    EXPECT_EQ(seen.Line2, QString());
}

// Row height must equal DeviceRowHeight, and rendering the tree into a pixmap must give a non-null
// result.
TEST_F(DeviceListTest, RowsAreThirtyTwoPixelsHighAndDrawWithoutFailure) {
    TMainForm& form = NewForm();
    AddDevice("Phone", "(00:00:00:00:00:01)");
    form.BuildDeviceList();
    TDeviceTreeView& tree = form.DeviceTree();
    EXPECT_EQ(tree.visualRect(tree.Model().index(0, 0)).height(), DeviceRowHeight);
    EXPECT_FALSE(tree.grab().isNull());
}

// The device is 400 seconds old, past the 300-second limit, so it is inactive and its accessible
// text ends in "inactive". Display and tooltip text are identical, with lines joined by a newline;
// accessible text joins them with ", ". The type column's sort key is major * 65536 + minor, 2 *
// 65536 + 3 = 131075 here.
TEST_F(DeviceListTest, ModelServesEachCellsTextsAndSortKeyFromTheRecord) {
    TMainForm& form = NewForm();
    AddDevice("Organizer", "(00:0A:3A:54:12:34)", TestNow - 400, "Lab", 2, 3);
    {
        TDeviceListLock lock(Session->DeviceList());
        Session->DeviceList().FindDevice("(00:0A:3A:54:12:34)")->FirstSeen = TestNow - 3600;
    }
    // ApplyFilter starts checked, so triggering it turns the filter off and lets this
    // 400-second-old device into the list.
    form.findChild<QAction*>(QStringLiteral("ApplyFilter"))->trigger();
    TDeviceListModel& model = form.DeviceTree().Model();
    ASSERT_EQ(model.rowCount(), 1);
    // The type column's second line is the flags text, empty for this device.
    const QString type = QString::fromStdString(ClassOfDeviceText(2, 3));
    {
        TDeviceListLock lock(Session->DeviceList());
        ASSERT_EQ(FlagsText(*Session->DeviceList().FindDevice("(00:0A:3A:54:12:34)")), "");
    }
    struct TCase {
        int Column;
        QString Display;
        QString Accessible;
        QVariant SortKey;
    };
    const TCase cases[] = {
        {dcName, QStringLiteral("Organizer\n(00:0A:3A:54:12:34)"),
         QStringLiteral("Organizer, (00:0A:3A:54:12:34), inactive"), QStringLiteral("Organizer")},
        {dcSeen, QStringLiteral("11/14/23 at 21:13:20 (1)\n11/14/23 at 22:06:40"),
         QStringLiteral("11/14/23 at 21:13:20 (1), 11/14/23 at 22:06:40"), qint64{TestNow - 400}},
        {dcTypeFlags, type, type, qint64{2 * 65536 + 3}},
        {dcLocation, QStringLiteral("Lab"), QStringLiteral("Lab"), QStringLiteral("Lab")},
    };
    for (const TCase& c : cases) {
        const QModelIndex index = model.index(0, c.Column);
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), c.Display) << "column " << c.Column;
        EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), c.Display) << "column " << c.Column;
        EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString(), c.Accessible) << "column " << c.Column;
        EXPECT_EQ(index.data(TDeviceListModel::SortKeyRole), c.SortKey) << "column " << c.Column;
    }
    EXPECT_EQ(model.headerData(dcSeen, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("First Seen/LastSeen"));
    // The model has five columns: name, seen, type and flags, location, and signal and maker.
    EXPECT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.headerData(dcSignalMaker, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Signal/Maker"));
    EXPECT_EQ(form.DeviceTree().accessibleName(), QStringLiteral("Devices"));
    EXPECT_FALSE(form.DeviceTree().header()->accessibleName().isEmpty());

    // A record deleted behind the row's back serves nothing until the next rebuild.
    {
        TDeviceListLock lock(Session->DeviceList());
        Session->DeviceList().Delete(0);
    }
    // A row whose record was deleted returns an invalid QVariant for both display and sort key,
    // rather than reading past the list.
    EXPECT_FALSE(model.index(0, dcName).data(Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.index(0, dcName).data(TDeviceListModel::SortKeyRole).isValid());
}

// For both the Fusion standard palette and the application palette, the inactive grey must reach a
// contrast ratio of at least 4.5 against Base and differ from the normal Text colour. The ratio
// function itself is pinned at both ends: black on white gives 21, and light grey 0xBEBEBE on
// white gives about 1.86, far too faint.
TEST_F(DeviceListTest, InactiveTextStaysReadableAndUnlikeActiveText) {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const QPalette& palette : {fusion->standardPalette(), QApplication::palette()}) {
        const QColor grey = InactiveTextColor(palette);
        EXPECT_GE(ContrastRatio(grey, palette.color(QPalette::Base)), 4.5) << grey.name().toStdString();
        EXPECT_NE(grey, palette.color(QPalette::Text));
    }
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(QColor(0xBE, 0xBE, 0xBE), Qt::white), 1.86, 0.01);
}

// Fitting the name column must leave room for the name in bold plus ImageSize plus 4 pixels.
// Fitting the empty location column must still leave it a positive width.
TEST_F(DeviceListTest, FittingAColumnToItsContentsMakesRoomForTheLongestText) {
    TMainForm& form = NewForm();
    AddDevice("A rather long device name that no column of the designed width holds", "(00:00:00:00:00:01)");
    form.BuildDeviceList();
    TDeviceTreeView& tree = form.DeviceTree();
    QFont bold = tree.font();
    bold.setBold(true);
    const int nameWidth = QFontMetrics(bold).horizontalAdvance(
        QStringLiteral("A rather long device name that no column of the designed width holds"));
    tree.resizeColumnToContents(dcName);
    EXPECT_GE(tree.columnWidth(dcName), nameWidth + ImageSize + 4);
    tree.resizeColumnToContents(dcLocation);
    EXPECT_GT(tree.columnWidth(dcLocation), 0) << "an empty column keeps a width";
}

// Three devices, each with its own order in every column. Order() reduces the listed rows to a
// string of address last digits, so "213" means Alpha, Beta, Gamma.
class DeviceListSortTest : public TAppTest {
protected:
    void SetUp() override {
        TAppTest::SetUp();
        NewForm();
        // In list order: names B A C, locations y z x, last seen 2 3 1 (oldest first), classes 2 3 1.
        AddDevice("Beta", "(00:00:00:00:00:01)", TestNow - 20, "y", 2, 0);
        AddDevice("Alpha", "(00:00:00:00:00:02)", TestNow - 10, "z", 3, 0);
        AddDevice("Gamma", "(00:00:00:00:00:03)", TestNow - 30, "x", 1, 0);
        FForm->BuildFilterTree();
        FForm->BuildDeviceList();
    }

    // Clicks 10 pixels into the column's header section, at half the header's height.
    void ClickHeader(int column, Qt::MouseButton button = Qt::LeftButton) {
        QHeaderView* header = FForm->DeviceTree().header();
        const int x = header->sectionViewportPosition(column) + 10;
        QTest::mouseClick(header->viewport(), button, Qt::NoModifier, QPoint(x, header->height() / 2));
    }

    std::string Order() {
        std::string order;
        for (const std::string& address : ListedAddresses())
            order += address[17];
        return order;
    }
};

// Each column cycles through ascending, descending, then back to list order "123" with SortColumn
// -1. For example, Seen ascending puts oldest first: Gamma at -30 s, Beta at -20 s, Alpha at -10
// s, which gives "312".
TEST_F(DeviceListSortTest, EachColumnCyclesAscendingDescendingUnsorted) {
    struct TCase {
        int Column;
        const char* Ascending;
        const char* Descending;
    };
    const TCase cases[] = {{dcName, "213", "312"},
                           {dcSeen, "312", "213"},
                           {dcTypeFlags, "312", "213"},
                           {dcLocation, "312", "213"}};
    for (const TCase& c : cases) {
        ClickHeader(c.Column);
        EXPECT_EQ(Order(), c.Ascending) << "column " << c.Column;
        EXPECT_EQ(FForm->DeviceTree().header()->sortIndicatorSection(), c.Column);
        EXPECT_EQ(FForm->DeviceTree().header()->sortIndicatorOrder(), Qt::AscendingOrder);
        ClickHeader(c.Column);
        EXPECT_EQ(Order(), c.Descending) << "column " << c.Column;
        EXPECT_EQ(FForm->DeviceTree().header()->sortIndicatorOrder(), Qt::DescendingOrder);
        ClickHeader(c.Column);
        EXPECT_EQ(Order(), "123") << "column " << c.Column;
        EXPECT_EQ(FForm->DeviceTree().SortColumn(), -1);
    }
}

// Device :01 gets -60, :02 no level, and :03 gets -40. A missing level sorts as the weakest, so
// ascending gives "213" and descending "312", with -40 dBm on top.
TEST_F(DeviceListSortTest, TheSignalColumnSortsByLevelWithoutALevelAsTheWeakest) {
    for (const auto& [address, level] :
         {std::pair{"(00:00:00:00:00:01)", -60}, std::pair{"(00:00:00:00:00:02)", NoPowerLevel},
          std::pair{"(00:00:00:00:00:03)", -40}}) {
        TDeviceListLock lock(Session->DeviceList());
        Session->DeviceList().FindDevice(address)->RSSI = level;
    }
    TDeviceListModel& model = FForm->DeviceTree().Model();
    model.sort(dcSignalMaker, Qt::AscendingOrder);
    EXPECT_EQ(Order(), "213");
    model.sort(dcSignalMaker, Qt::DescendingOrder);
    EXPECT_EQ(Order(), "312");
    EXPECT_EQ(model.index(0, dcSignalMaker).data(Qt::DisplayRole).toString(), QStringLiteral("-40 dBm"));
    FForm->BuildDeviceList();
    EXPECT_EQ(Order(), "312") << "the next rebuild keeps the order";
}

// Right and middle clicks cycle the sort just as the left button does. A press on Name released
// over Location must leave the list unsorted.
TEST_F(DeviceListSortTest, EveryMouseButtonClicksAHeader) {
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        ClickHeader(dcName, button);
        EXPECT_EQ(Order(), "213") << "button " << button;
        ClickHeader(dcName, button);
        EXPECT_EQ(Order(), "312") << "button " << button;
        ClickHeader(dcName, button);
        EXPECT_EQ(Order(), "123") << "button " << button;
    }
    // A press on one header and a release on another is no click.
    QHeaderView* header = FForm->DeviceTree().header();
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::RightButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(dcName) + 10, y));
    QTest::mouseRelease(header->viewport(), Qt::RightButton, Qt::NoModifier,
                        QPoint(header->sectionViewportPosition(dcLocation) + 10, y));
    EXPECT_EQ(FForm->DeviceTree().SortColumn(), -1);
}

// After sorting by Name, a click on Location starts that column at ascending: x, y, z gives "312".
TEST_F(DeviceListSortTest, AnotherColumnSortsAscendingAtOnce) {
    ClickHeader(dcName);
    ClickHeader(dcLocation);
    EXPECT_EQ(Order(), "312");
    EXPECT_EQ(FForm->DeviceTree().SortDirection(), Qt::AscendingOrder);
}

// The selected :02 stays selected through a rebuild and a sort. Choosing the "y (1)" filter lists
// only :01, so :02 is gone from the list and nothing remains selected.
TEST_F(DeviceListSortTest, SelectionSurvivesARebuildAndASortButNotTheFilter) {
    SelectDevice("(00:00:00:00:00:02)");
    FForm->BuildDeviceList();
    EXPECT_EQ(FForm->DeviceTree().SelectedAddress(), "(00:00:00:00:00:02)");
    ClickHeader(dcName);
    EXPECT_EQ(FForm->DeviceTree().SelectedAddress(), "(00:00:00:00:00:02)");

    SelectFilter(QStringLiteral("y (1)"));
    EXPECT_EQ(ListedAddresses(), std::vector<std::string>{"(00:00:00:00:00:01)"});
    EXPECT_FALSE(FForm->DeviceTree().HasSelection());
}

// Row 1 in list order is Alpha, :02. A right press and release at the row's centre selects it
// before any menu appears.
TEST_F(DeviceListSortTest, RightClickSelectsTheRowUnderThePointer) {
    TDeviceTreeView& tree = FForm->DeviceTree();
    const QRect row = tree.visualRect(tree.Model().index(1, 0));
    QTest::mousePress(tree.viewport(), Qt::RightButton, Qt::NoModifier, row.center());
    QTest::mouseRelease(tree.viewport(), Qt::RightButton, Qt::NoModifier, row.center());
    EXPECT_EQ(tree.SelectedAddress(), "(00:00:00:00:00:02)");
}

// Return inspects the selection, while Down and a letter key do not. Down moves the selection from
// :01 to :02 in the unsorted list order. A double click 3 pixels above the bottom of the viewport,
// below the rows, still inspects.
TEST_F(DeviceListSortTest, EnterAndDoubleClickInspectOtherKeysDoNot) {
    int inspected = 0;
    TDeviceTreeView& tree = FForm->DeviceTree();
    tree.SetInspect([&inspected] { ++inspected; });
    SelectDevice("(00:00:00:00:00:01)");
    PressKey(&tree, Qt::Key_Return);
    EXPECT_EQ(inspected, 1);
    PressKey(&tree, Qt::Key_Down);
    PressKey(&tree, Qt::Key_A);
    EXPECT_EQ(inspected, 1);
    EXPECT_EQ(tree.SelectedAddress(), "(00:00:00:00:00:02)") << "the tree's own navigation";
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(5, tree.viewport()->height() - 3));
    EXPECT_EQ(inspected, 2) << "a double click anywhere inspects";
}

// Typing G selects Gamma. An empty keyboardSearch resets the search, so "al" matches Alpha from
// its start instead of extending the G search.
TEST_F(DeviceListSortTest, TypingANamesFirstLettersSelectsItsDevice) {
    TDeviceTreeView& tree = FForm->DeviceTree();
    tree.setFocus();
    QTest::keyClick(&tree, Qt::Key_G);
    EXPECT_EQ(tree.SelectedAddress(), "(00:00:00:00:00:03)");
    // An empty search starts the next one afresh, however soon it follows.
    tree.keyboardSearch(QString());
    tree.keyboardSearch(QStringLiteral("al"));
    EXPECT_EQ(tree.SelectedAddress(), "(00:00:00:00:00:02)");
}

// Calling the model's sort directly keeps the selection. A later rebuild keeps the order, and
// sort(-1) returns to list order "123".
TEST_F(DeviceListSortTest, ModelSortOrdersThePresentRowsAndKeepsTheSelection) {
    SelectDevice("(00:00:00:00:00:02)");
    TDeviceListModel& model = FForm->DeviceTree().Model();
    model.sort(dcName, Qt::DescendingOrder);
    EXPECT_EQ(Order(), "312");
    EXPECT_EQ(FForm->DeviceTree().SelectedAddress(), "(00:00:00:00:00:02)");
    FForm->BuildDeviceList();
    EXPECT_EQ(Order(), "312") << "the next rebuild keeps the order";
    model.sort(-1);
    EXPECT_EQ(Order(), "123");
    EXPECT_EQ(FForm->DeviceTree().SelectedAddress(), "(00:00:00:00:00:02)");
}

// Shift+F10 on the tree must open the same DeviceManageMenu that the menu key opens.
TEST_F(DeviceListSortTest, ShiftF10OpensTheContextMenuAsTheMenuKeyDoes) {
    auto* menu = FForm->findChild<QMenu*>(QStringLiteral("DeviceManageMenu"));
    SelectDevice("(00:00:00:00:00:02)");
    QTest::keyClick(&FForm->DeviceTree(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(menu->isVisible());
    menu->close();
}

} // namespace
} // namespace orvelle::test
