// The filter tree: categories, groups and counts, case folding, "None", re-selection by text, the
// two options Apply Filter and Hide Inactive Devices.
#include "tests/support/MainFormTestSupport.h"

#include "inventory/Descriptions.h"
#include "sdp/CompanyNames.h"

#include <QAction>
#include <QFont>

#include <algorithm>
#include <functional>

namespace orvelle::test {
namespace {

// Adds to the shared app fixture a check for one row of the filter tree as FilterTexts renders it.
class FilterTreeTest : public TAppTest {
protected:
    // Compares whole rendered texts, so a group row must be given with its two leading spaces and
    // count, as in "  Lab (1)", while a category row such as "Maker" has none.
    bool Shows(const QString& text) {
        const std::vector<QString> texts = FilterTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
};

// A new form with no devices still shows the four categories, in this order and in bold; the Maker
// category stays out while no device has maker data.
TEST_F(FilterTreeTest, EmptyInventoryShowsFourBoldCategories) {
    TMainForm& form = NewForm();
    const std::vector<QString> expected{QStringLiteral("Last Seen"), QStringLiteral("Location"),
                                        QStringLiteral("Type"), QStringLiteral("Services")};
    EXPECT_EQ(FilterTexts(), expected);
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(form.FilterTree().model()->index(row, 0).data(Qt::FontRole).value<QFont>().bold());
}

// Groups are listed in the order their first device was added: A, two hours old, puts "Today"
// ahead of "Now". "Lab" and "lab" merge under the first form met, and C's empty location falls
// under "None". The service count is 3 because each entry counts, including B's two spellings of
// one name.
TEST_F(FilterTreeTest, GroupsCountInOrderMetWithFirstFormAndNoneForEmptyKeys) {
    TMainForm& form = NewForm();
    // The text for class arguments 2 and 3, shared by A and B, so one Type group counts both.
    const std::string phone = ClassOfDeviceText(2, 3);
    AddDevice("A", "(00:00:00:00:00:01)", TestNow - 7200, "Lab", 2, 3, {"OBEX Object Push", "Headset"});
    AddDevice("B", "(00:00:00:00:00:02)", TestNow, "lab", 2, 3, {"obex object push", "OBEX Object Push"});
    AddDevice("C", "(00:00:00:00:00:03)", TestNow, "", 1, 1, {});
    // Built only after the three devices are added, so every count includes them.
    form.BuildFilterTree();
    const std::vector<QString> expected{
        QStringLiteral("Last Seen"),
        QStringLiteral("  Today (1)"),
        QStringLiteral("  Now (2)"),
        QStringLiteral("Location"),
        QStringLiteral("  Lab (2)"),
        QStringLiteral("  None (1)"),
        QStringLiteral("Type"),
        QStringLiteral("  %1 (2)").arg(QString::fromStdString(phone)),
        QStringLiteral("  %1 (1)").arg(QString::fromStdString(ClassOfDeviceText(1, 1))),
        QStringLiteral("Services"),
        QStringLiteral("  OBEX Object Push (3)"),
        QStringLiteral("  Headset (1)"),
    };
    EXPECT_EQ(FilterTexts(), expected);
}

TEST_F(FilterTreeTest, SelectingAGroupNarrowsTheList) {
    TMainForm& form = NewForm();
    AddDevice("A", "(00:00:00:00:00:01)", TestNow, "Lab", 2, 3, {"Headset"});
    AddDevice("B", "(00:00:00:00:00:02)", TestNow, "lab", 1, 1, {"obex object push"});
    AddDevice("C", "(00:00:00:00:00:03)", TestNow - 7200, "", 2, 3, {"OBEX Object Push"});
    form.BuildFilterTree();
    // Node is the group text without the indent, Kind the filter kind it must set and Listed the
    // addresses the list must show, in list order.
    struct TCase {
        QString Node;
        std::int32_t Kind;
        std::vector<std::string> Listed;
    };
    // B comes before C, so the service group is named in B's lower-case form, yet it admits C's
    // upper-case entry. Picking the category "Location" itself clears the filter to fkNone and
    // lists all three devices.
    const TCase cases[] = {
        {QStringLiteral("Lab (2)"), fkLocation, {"(00:00:00:00:00:01)"}},
        {QStringLiteral("None (1)"), fkLocation, {"(00:00:00:00:00:03)"}},
        {QStringLiteral("Today (1)"), fkLastSeen, {"(00:00:00:00:00:03)"}},
        {QStringLiteral("%1 (2)").arg(QString::fromStdString(ClassOfDeviceText(2, 3))),
         fkType,
         {"(00:00:00:00:00:01)", "(00:00:00:00:00:03)"}},
        {QStringLiteral("obex object push (2)"), fkService, {"(00:00:00:00:00:02)", "(00:00:00:00:00:03)"}},
        {QStringLiteral("Location"),
         fkNone,
         {"(00:00:00:00:00:01)", "(00:00:00:00:00:02)", "(00:00:00:00:00:03)"}},
    };
    // Each selection replaces the one before; the cases share one form and run in this order.
    for (const TCase& c : cases) {
        SelectFilter(c.Node);
        EXPECT_EQ(form.FilterKind(), c.Kind) << c.Node.toStdString();
        EXPECT_EQ(ListedAddresses(), c.Listed) << c.Node.toStdString();
    }
}

TEST_F(FilterTreeTest, RebuildReselectsTheFirstNodeWithTheSameText) {
    TMainForm& form = NewForm();
    // Location "Today" is chosen to collide with the Last Seen group of the same text.
    AddDevice("A", "(00:00:00:00:00:01)", TestNow, "Today");
    form.BuildFilterTree();
    SelectFilter(QStringLiteral("Today (1)"));
    EXPECT_EQ(form.FilterKind(), fkLocation);
    // B, two hours old, brings a Last Seen "Today" group that precedes the Location category, so
    // the rebuild selects that node instead; A, seen now, drops out of the list.
    AddDevice("B", "(00:00:00:00:00:02)", TestNow - 7200, "Lab");
    form.DeviceDataChanged();
    Pump();
    EXPECT_EQ(form.FilterKind(), fkLastSeen) << "the \"Last Seen\" group comes first now";
    EXPECT_EQ(form.FilterValue(), "Today");
    EXPECT_EQ(ListedAddresses(), std::vector<std::string>{"(00:00:00:00:00:02)"});
}

TEST_F(FilterTreeTest, VanishedGroupLeavesNoSelectionAndKeepsTheFilter) {
    TMainForm& form = NewForm();
    AddDevice("A", "(00:00:00:00:00:01)", TestNow);
    form.BuildFilterTree();
    SelectFilter(QStringLiteral("Now (1)"));
    // Moving the clock 400 seconds ahead ages A out of "Now", and B arrives two hours old, so no
    // "Now" node is left to reselect; the kind and value stay and match nothing.
    FNow.Set(TestNow + 400);
    AddDevice("B", "(00:00:00:00:00:02)", TestNow - 7200);
    form.DeviceListChanged();
    Pump();
    EXPECT_TRUE(SelectedFilter().isEmpty());
    EXPECT_EQ(form.FilterKind(), fkLastSeen);
    EXPECT_EQ(form.FilterValue(), "Now");
    EXPECT_TRUE(ListedAddresses().empty());
}

// A rebuild request tests only the devices of the active filter's group: after each change that a
// writer reports, it lists what a full build lists. No node is selected, as after the first showing
// or when the selected group vanished, since selecting a node applies its filter with a full build.
TEST_F(FilterTreeTest, RebuildRequestListsWhatAFullBuildLists) {
    TMainForm& form = NewForm();
    AddDevice("A", "(00:00:00:00:00:01)", TestNow, "Lab");
    AddDevice("B", "(00:00:00:00:00:02)", TestNow - 200, "lab");
    AddDevice("C", "(00:00:00:00:00:03)", TestNow - 7200, "Lab");
    form.BuildFilterTree();
    // Edits the device at index under the list lock and reports it with DeviceChanged before the
    // lock's scope ends; the index follows list order, which shifts once a device is deleted.
    const auto change = [](int index, const std::function<void(TBTDevice&)>& apply) {
        TDeviceListLock lock(Session->DeviceList());
        apply(Session->DeviceList().GetDevice(index));
        Session->DeviceList().DeviceChanged(Session->DeviceList().GetDevice(index));
    };
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        std::vector<std::string> Listed;
    };
    // Start: A at age 0, B at 200 seconds and C two hours old, under the first start's filter Last
    // Seen "Now". The clock at +150 makes B 350 seconds old and leaves A and D in "Now"; C seen at
    // +150 rejoins. After A is deleted, index 1 is C and index 2 is D.
    const TCase cases[] = {
        {"device added to the group",
         [] { AddDevice("D", "(00:00:00:00:00:04)", TestNow, "Hall"); },
         {"(00:00:00:00:00:01)", "(00:00:00:00:00:02)", "(00:00:00:00:00:04)"}},
        {"clock on, one device grows older",
         [this] { FNow.Set(TestNow + 150); },
         {"(00:00:00:00:00:01)", "(00:00:00:00:00:04)"}},
        {"device seen again",
         [&] { change(2, [](TBTDevice& d) { d.LastSeen = TestNow + 150; }); },
         {"(00:00:00:00:00:01)", "(00:00:00:00:00:03)", "(00:00:00:00:00:04)"}},
        {"device deleted",
         [] {
             TDeviceListLock lock(Session->DeviceList());
             Session->DeviceList().Delete(0);
         },
         {"(00:00:00:00:00:03)", "(00:00:00:00:00:04)"}},
        // The group "Hall" becomes "hall": the selection goes, the filter stays and admits no other form.
        {"selected location takes another letter case",
         [&] {
             // Selecting D's group sets a Location filter on "Hall" with a full build before the
             // edit that the rebuild request must then handle.
             SelectFilter(QStringLiteral("Hall (1)"));
             change(2, [](TBTDevice& d) { d.Location = "hall"; });
         },
         {}},
        {"device moved to the filter's location",
         [&] { change(1, [](TBTDevice& d) { d.Location = "Hall"; }); },
         {"(00:00:00:00:00:03)"}},
    };
    // The cases rely on the start-up filter being Last Seen, since the tree was built without
    // selecting a node.
    ASSERT_EQ(form.FilterKind(), fkLastSeen);
    for (const TCase& c : cases) {
        c.Change();
        form.DeviceListChanged();
        Pump();
        EXPECT_TRUE(SelectedFilter().isEmpty()) << c.Name;
        const std::vector<std::string> rebuilt = ListedAddresses();
        EXPECT_EQ(rebuilt, c.Listed) << c.Name;
        // A full build from the same state must list exactly what the request left.
        form.BuildDeviceList();
        EXPECT_EQ(rebuilt, ListedAddresses()) << c.Name;
    }
}

TEST_F(FilterTreeTest, HideInactiveLeavesInactiveDevicesOutOfListAndCountsAndIsSaved) {
    TMainForm& form = NewForm();
    AddDevice("A", "(00:00:00:00:00:01)", TestNow, "Lab");
    // B, 301 seconds old, counts as inactive; A, seen now, does not.
    AddDevice("B", "(00:00:00:00:00:02)", TestNow - 301, "Lab");
    form.BuildFilterTree();
    // Selecting the category clears the filter so both devices are listed before hiding.
    SelectFilter(QStringLiteral("Location"));
    EXPECT_EQ(ListedAddresses().size(), 2u);

    QAction* hide = form.findChild<QAction*>(QStringLiteral("HideInactive"));
    // After Pump, B is gone from both the list and the Lab count.
    hide->trigger();
    Pump();
    EXPECT_TRUE(Session->HideInactive);
    EXPECT_EQ(ListedAddresses(), std::vector<std::string>{"(00:00:00:00:00:01)"});
    EXPECT_TRUE(Shows(QStringLiteral("  Lab (1)")));
    {
        // A fresh load of the saved session file must carry the option, so toggling saves at once;
        // the block frees the loaded state before going on.
        std::unique_ptr<TSessionState> saved(LoadSession());
        EXPECT_TRUE(saved->HideInactive);
    }
    // The second trigger turns the option off and brings B back in list and count.
    hide->trigger();
    Pump();
    EXPECT_EQ(ListedAddresses().size(), 2u);
    EXPECT_TRUE(Shows(QStringLiteral("  Lab (2)")));
}

TEST_F(FilterTreeTest, ApplyFilterOffShowsAllUntilCheckedAgainAndRefreshed) {
    TMainForm& form = NewForm();
    AddDevice("A", "(00:00:00:00:00:01)", TestNow, "Lab");
    AddDevice("B", "(00:00:00:00:00:02)", TestNow, "Hall");
    form.BuildFilterTree();
    SelectFilter(QStringLiteral("Lab (1)"));
    EXPECT_EQ(ListedAddresses().size(), 1u);

    QAction* apply = form.findChild<QAction*>(QStringLiteral("ApplyFilter"));
    // Unchecking disables the tree and lists every device at once, without waiting for the event
    // loop.
    apply->trigger();
    EXPECT_FALSE(form.FilterTree().isEnabled());
    EXPECT_EQ(ListedAddresses().size(), 2u);
    form.DeviceDataChanged();
    Pump();
    EXPECT_EQ(ListedAddresses().size(), 2u) << "refreshes keep showing all devices";
    // The selection survives while the option is off, ready for when it returns.
    EXPECT_EQ(SelectedFilter(), QStringLiteral("Lab (1)"));

    apply->trigger();
    EXPECT_TRUE(form.FilterTree().isEnabled());
    EXPECT_EQ(ListedAddresses().size(), 2u) << "the group applies from the next refresh on";
    form.DeviceDataChanged();
    Pump();
    EXPECT_EQ(ListedAddresses(), std::vector<std::string>{"(00:00:00:00:00:01)"});
}

TEST_F(FilterTreeTest, TheMakerCategoryShowsOnlyWhileSomeDeviceHasAMaker) {
    TMainForm& form = NewForm();
    AddDevice("A", "(00:00:00:00:00:01)", TestNow, "Lab");
    AddDevice("B", "(C0:00:00:00:00:02)", TestNow, "Lab", 0, 0);
    // Turns B into an LE-only device with a static random address and the given maker entries,
    // reports it under the lock, ends the lock's block and only then requests and runs a rebuild.
    const auto seenOverLE = [&form](std::vector<std::string> data) {
        {
            TDeviceListLock lock(Session->DeviceList());
            TBTDevice& device = *Session->DeviceList().FindDevice("(C0:00:00:00:00:02)");
            device.Transports = {ltLE};
            device.AddressType = atStaticRandom;
            device.ManufacturerData = std::move(data);
            Session->DeviceList().DeviceChanged(device);
        }
        form.DeviceListChanged();
        Pump();
    };
    form.BuildFilterTree();
    // With no entries, the tree stays at the four categories and Services is last.
    seenOverLE({});
    EXPECT_FALSE(Shows(QStringLiteral("Maker")));
    EXPECT_EQ(FilterTexts().back(), QStringLiteral("Services"));

    // One entry with company identifier 76 and an empty payload adds the Maker category after
    // Services with a single group.
    seenOverLE({ManufacturerDataEntry(76, "")});
    const QString apple = QString::fromStdString(CompanyName(76));
    const std::vector<QString> texts = FilterTexts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(std::vector<QString>(texts.end() - 3, texts.end()),
              (std::vector<QString>{QStringLiteral("Services"), QStringLiteral("Maker"),
                                    QStringLiteral("  %1 (1)").arg(apple)}));
    // Index 4 is the fifth top-level row, the Maker category, which is expanded and bold like the
    // others.
    const QModelIndex maker = form.FilterTree().model()->index(4, 0);
    EXPECT_TRUE(form.FilterTree().isExpanded(maker));
    EXPECT_TRUE(maker.data(Qt::FontRole).value<QFont>().bold());
    SelectFilter(QStringLiteral("%1 (1)").arg(apple));
    EXPECT_EQ(form.FilterKind(), fkMaker);
    EXPECT_EQ(ListedAddresses(), std::vector<std::string>{"(C0:00:00:00:00:02)"});

    // The category goes with the last maker; the filter stays, as for any group that vanished.
    seenOverLE({});
    EXPECT_FALSE(Shows(QStringLiteral("Maker")));
    EXPECT_TRUE(SelectedFilter().isEmpty());
    EXPECT_TRUE(ListedAddresses().empty());
    // Selecting a category replaces the stale maker filter and lists both devices again.
    SelectFilter(QStringLiteral("Location"));
    EXPECT_EQ(ListedAddresses().size(), 2u);
}

} // namespace
} // namespace orvelle::test
