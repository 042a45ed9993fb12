// The filter-tree groups kept by difference: after every kind of change of the device list, and after
// the clock moves, the index's groups equal those of a fresh count.
#include "views/FilterGroupIndex.h"

#include "base/CodePage.h"
#include "sdp/SdpBuilder.h"
#include "tests/support/TestClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orvelle::test {
namespace {

// The fixed moment all ages are measured from. The test clock is set back to it before each case,
// so the age groups come out the same every run.
constexpr std::int32_t TestNow = 1700000000;

// Builds the raw bytes of one SDP record whose attribute 0x0100 holds SERVICE, the form the
// service groups read names from.
std::string Record(const std::string& service) {
    return TSdpRecord{{0x0100, TSdpData::Text(service)}}.Bytes();
}

// The groups as comparable texts: "category: text|value (count)" in display order.
std::vector<std::string> Texts(const TFilterGroupIndex::TGroups& groups) {
    std::vector<std::string> texts;
    // Categories are walked in FilterCategories order, so a difference in the order, the count or
    // the text of any group shows as a different list.
    for (std::size_t category = 0; category < groups.size(); ++category)
        for (const TFilterNodeData& node : groups[category])
            texts.push_back(std::string(FilterCategories[category].Text) + ": " + node.Text + "|" +
                            node.Value + " (" + std::to_string(node.GroupCount) + ")");
    return texts;
}

// Every device that the filter of a shown group admits at the index's moment is among the group's
// members, and a key of no group has none.
void ExpectMembersHoldTheAdmitted(const TFilterGroupIndex& index, const TFilterGroupIndex::TGroups& groups,
                                  TDeviceList& list, bool hideInactive, const std::string& name) {
    // The list lock is held for the whole check, so no device can change between the filter pass
    // and the member lookup.
    TDeviceListLock lock(list);
    for (std::size_t category = 0; category < groups.size(); ++category) {
        const std::int32_t kind = FilterCategories[category].Kind;
        // The first value is a key no group has, so its filter is checked as well, and its member
        // list must come back empty.
        std::vector<std::string> values{"no such group"};
        for (const TFilterNodeData& node : groups[category])
            values.push_back(node.Value);
        for (const std::string& value : values) {
            // The filter is built at the index's own moment rather than at the clock's present, so
            // it admits exactly as the index counted.
            const TDeviceFilter filter(kind, value, hideInactive, index.Moment());
            std::vector<std::uint64_t> admitted;
            for (int i = 0; i < list.Count(); ++i)
                if (filter.Admits(list.GetDevice(i)))
                    admitted.push_back(list.GetDevice(i).Ordinal());
            // Members may hold more devices than the filter admits, since only inclusion is
            // checked, but they must be sorted by ordinal for std::includes to hold meaning.
            const std::vector<std::uint64_t> members = index.Members(kind, value);
            EXPECT_TRUE(std::is_sorted(members.begin(), members.end()));
            EXPECT_TRUE(std::includes(members.begin(), members.end(), admitted.begin(), admitted.end()))
                << name << ", " << FilterCategories[category].Text << " " << value;
        }
        EXPECT_TRUE(index.Members(kind, "no such group").empty()) << name;
    }
}

// SetUp is also called again by the first test after the list is cleared, so it must rebuild the
// same five devices each time it runs.
class FilterGroupIndexTest : public ::testing::Test {
public:
    // Devices whose keys overlap in letter case, share services, and lie in several age groups.
    void SetUp() override {
        // Ages of 10 s, 4000 s, 200 days, 100 s and 2 days spread the devices over several
        // last-seen groups. "Lab", "lab" and "LAB" fold to one location key, services repeat
        // across devices in other letter cases, and the fourth device lists Headset twice.
        Add("(00:00:00:00:00:01)", 10, "Lab", 2, 3, {"OBEX Object Push", "Headset"});
        Add("(00:00:00:00:00:02)", 4000, "lab", 2, 3, {"obex object push"});
        Add("(00:00:00:00:00:03)", 200 * 86400, "", 1, 3, {});
        Add("(00:00:00:00:00:04)", 100, "Office", 1, 3, {"Headset", "headset"});
        Add("(00:00:00:00:00:05)", 2 * 86400, "LAB", 5, 1, {"Printer"});
    }

    void Add(const std::string& address, std::int32_t age, const std::string& location, std::int32_t major,
             std::int32_t minor, const std::vector<std::string>& services) {
        TDeviceListLock lock(FList);
        TBTDevice& device = FList.AddDevice(address);
        // Both times are set to the same moment, so a device's age depends only on the offset
        // given.
        device.FirstSeen = device.LastSeen = TestNow - age;
        device.Location = location;
        device.SetMajorClass(major);
        device.SetMinorClass(minor);
        for (const std::string& service : services)
            device.RawSDPRecords.push_back(Record(service));
    }

    // Changes the device at INDEX as a writer does, reporting the change to the journal.
    void Change(int index, const std::function<void(TBTDevice&)>& change) {
        // DeviceChanged is called under the same lock as the change so that the journal records
        // the device. An unreported change is found only by an update that looks at every device,
        // as a later test shows.
        TDeviceListLock lock(FList);
        change(FList.GetDevice(index));
        FList.DeviceChanged(FList.GetDevice(index));
    }

    // Starts at TestNow. Cases move it with Set to shift every age without touching the devices.
    TTestClock FClock{TestNow};
    TDeviceList FList;
};

// Each case starts from the same five devices and clock, brings two indexes up to date, and
// applies one change. Both are then checked against a fresh BuildGroups: one index follows the
// journal, the other is told to look at every device.
TEST_F(FilterGroupIndexTest, AfterEachChangeTheGroupsEqualAFreshCount) {
    struct TCase {
        const char* Name;
        std::function<void(FilterGroupIndexTest&)> Apply;
        bool HideInactive = false;
    };
    const TCase cases[] = {
        {"location of the first device",
         [](FilterGroupIndexTest& t) { t.Change(0, [](TBTDevice& d) { d.Location = "Hall"; }); }},
        {"location to another form of an existing key",
         [](FilterGroupIndexTest& t) { t.Change(2, [](TBTDevice& d) { d.Location = "OFFICE"; }); }},
        {"location emptied",
         [](FilterGroupIndexTest& t) { t.Change(3, [](TBTDevice& d) { d.Location = ""; }); }},
        {"class", [](FilterGroupIndexTest& t) { t.Change(0, [](TBTDevice& d) { d.SetMajorClass(4); }); }},
        {"last seen, old to now",
         [](FilterGroupIndexTest& t) { t.Change(2, [](TBTDevice& d) { d.LastSeen = TestNow; }); }},
        {"last seen, now to yesterday",
         [](FilterGroupIndexTest& t) { t.Change(0, [](TBTDevice& d) { d.LastSeen = TestNow - 86400; }); }},
        {"services replaced",
         [](FilterGroupIndexTest& t) {
             t.Change(0, [](TBTDevice& d) { d.RawSDPRecords = {Record("Fax"), Record("headset")}; });
         }},
        {"seen over LE with an appearance, a maker and advertised services",
         [](FilterGroupIndexTest& t) {
             t.Change(2, [](TBTDevice& d) {
                 d.Transports = {ltLE};
                 d.SetMajorClass(0);
                 d.Appearance = 0x00C1;
                 d.ManufacturerData = {ManufacturerDataEntry(76, "")};
                 d.ServiceUUIDs = {"{0000180D-0000-1000-8000-00805F9B34FB}"};
             });
         }},
        {"services cleared",
         [](FilterGroupIndexTest& t) { t.Change(3, [](TBTDevice& d) { d.RawSDPRecords.clear(); }); }},
        {"first device deleted",
         [](FilterGroupIndexTest& t) {
             // A deletion goes straight through the list under its lock rather than through
             // Change, since no device is left to report.
             TDeviceListLock lock(t.FList);
             t.FList.Delete(0);
         }},
        {"middle device deleted",
         [](FilterGroupIndexTest& t) {
             TDeviceListLock lock(t.FList);
             t.FList.Delete(2);
         }},
        {"last device deleted",
         [](FilterGroupIndexTest& t) {
             TDeviceListLock lock(t.FList);
             t.FList.Delete(t.FList.Count() - 1);
         }},
        {"device added",
         [](FilterGroupIndexTest& t) { t.Add("(00:00:00:00:00:06)", 0, "hall", 2, 3, {"Fax"}); }},
        {"all deleted, one added",
         [](FilterGroupIndexTest& t) {
             {
                 TDeviceListLock lock(t.FList);
                 // Clear sits in its own scope so the lock is released before Add takes it again.
                 t.FList.Clear();
             }
             t.Add("(00:00:00:00:00:07)", 0, "Lab", 1, 1, {});
         }},
        {"clock five minutes on", [](FilterGroupIndexTest& t) { t.FClock.Set(TestNow + 300); }},
        {"clock a day on", [](FilterGroupIndexTest& t) { t.FClock.Set(TestNow + 86400); }},
        {"clock a month back", [](FilterGroupIndexTest& t) { t.FClock.Set(TestNow - 31 * 86400); }},
        {"clock on, hiding inactive", [](FilterGroupIndexTest& t) { t.FClock.Set(TestNow + 95); }, true},
        {"seen again, hiding inactive",
         [](FilterGroupIndexTest& t) { t.Change(1, [](TBTDevice& d) { d.LastSeen = TestNow; }); }, true},
        {"more changes than the journal keeps",
         [](FilterGroupIndexTest& t) {
             // 5000 changes go past what the journal keeps. They cycle over the five devices and
             // swap between two letter-case forms of one key, so the final groups still have to
             // match a fresh count.
             for (int i = 0; i < 5000; ++i)
                 t.Change(i % 5, [i](TBTDevice& d) { d.Location = i % 2 == 0 ? "Hall" : "hall"; });
         }},
    };
    for (const TCase& c : cases) {
        {
            // The list is cleared and the clock reset before SetUp rebuilds the devices, so no
            // case sees the change of the one before.
            TDeviceListLock lock(FList);
            FList.Clear();
        }
        FClock.Set(TestNow);
        SetUp();
        // The same change followed through the journal and found by looking at every device.
        TFilterGroupIndex journal;
        TFilterGroupIndex everything;
        // Both indexes are brought up to date before the change, so the next update has to account
        // for that change alone.
        journal.Update(FList, c.HideInactive);
        everything.Update(FList, c.HideInactive);
        c.Apply(*this);
        // The fresh count is taken once after the change and serves as the expected texts for both
        // indexes.
        const auto fresh = Texts(BuildGroups(FList, c.HideInactive));
        for (const bool all : {false, true}) {
            TFilterGroupIndex& index = all ? everything : journal;
            const std::string name = std::string(c.Name) + (all ? ", everything looked at" : "");
            // When the third argument is true, the update looks at every device instead of
            // following the journal.
            const auto& groups = index.Update(FList, c.HideInactive, all);
            EXPECT_EQ(Texts(groups), fresh) << name;
            ExpectMembersHoldTheAdmitted(index, groups, FList, c.HideInactive, name);
        }
    }
}

// Adds 40 devices to the five of SetUp. Every third is in "Hall" and the rest in "lab", the major
// class alternates between 1 and 2, every fourth lists Fax and the others Headset, and ages step
// by ten minutes. Each step then changes many devices at once, and both indexes must still match a
// fresh count.
TEST_F(FilterGroupIndexTest, ManyDevicesChangingGroupsAtOnceAreCountedRight) {
    for (int i = 0; i < 40; ++i)
        Add("(00:00:00:01:00:" + std::to_string(10 + i) + ")", i * 600, i % 3 == 0 ? "Hall" : "lab",
            1 + i % 2, 3, {i % 4 == 0 ? "Fax" : "Headset"});
    const std::pair<const char*, std::function<void(FilterGroupIndexTest&)>> steps[] = {
        {"every location to the other key, in another letter case",
         [](FilterGroupIndexTest& t) {
             // Every device, the five of SetUp included, moves between the hall key and the lab
             // key. EqualFolded compares without letter case, so "Hall" and "hall" both become
             // "LAB", and everything else becomes "HALL".
             for (int i = 0; i < t.FList.Count(); ++i)
                 t.Change(
                     i, [](TBTDevice& d) { d.Location = EqualFolded(d.Location, "hall") ? "LAB" : "HALL"; });
         }},
        {"every location to \"lab\" in another letter case: a move to another group or within one",
         [](FilterGroupIndexTest& t) {
             // Devices in the hall key move to "lab", while the rest stay in the lab key under a
             // new form. Some changes therefore move a device between groups and some only change
             // the form within one.
             for (int i = 0; i < t.FList.Count(); ++i)
                 t.Change(i,
                          [](TBTDevice& d) { d.Location = EqualFolded(d.Location, "hall") ? "lab" : "LAB"; });
         }},
        {"the first devices deleted, as many added",
         [](FilterGroupIndexTest& t) {
             {
                 TDeviceListLock lock(t.FList);
                 // Deleting index 0 twelve times removes the first twelve devices. The lock is
                 // released before Add takes its own.
                 for (int i = 0; i < 12; ++i)
                     t.FList.Delete(0);
             }
             for (int i = 0; i < 12; ++i)
                 t.Add("(00:00:00:02:00:" + std::to_string(10 + i) + ")", 0, "hall", 2, 3, {"headset"});
         }},
        {"every class changed and back again",
         [](FilterGroupIndexTest& t) {
             // Every major class goes to 4 and then to 2, so devices that started at class 2 end
             // where they began while the others change group.
             for (const std::int32_t major : {4, 2})
                 for (int i = 0; i < t.FList.Count(); ++i)
                     t.Change(i, [major](TBTDevice& d) { d.SetMajorClass(major); });
         }},
        {"an hour on", [](FilterGroupIndexTest& t) { t.FClock.Set(TestNow + 3600); }},
    };
    // The same changes followed through the journal and found by looking at every device.
    TFilterGroupIndex journal;
    TFilterGroupIndex everything;
    journal.Update(FList, false);
    // This index is started by looking at every device too, so both routes are followed from their
    // first count.
    everything.Update(FList, false, true);
    for (const auto& [name, apply] : steps) {
        apply(*this);
        const auto fresh = Texts(BuildGroups(FList, false));
        for (const bool all : {false, true}) {
            TFilterGroupIndex& index = all ? everything : journal;
            const auto& groups = index.Update(FList, false, all);
            EXPECT_EQ(Texts(groups), fresh) << name << (all ? ", everything looked at" : "");
            ExpectMembersHoldTheAdmitted(index, groups, FList, false, name);
        }
    }
}

// Switching the hiding option between two updates must give the counts of the new option, not
// differences taken against counts made under the other.
TEST_F(FilterGroupIndexTest, ChangingTheHidingOptionRecountsEverything) {
    TFilterGroupIndex index;
    index.Update(FList, false);
    const auto hidden = Texts(index.Update(FList, true));
    EXPECT_EQ(hidden, Texts(BuildGroups(FList, true)));
    // Shows that the fixture has inactive devices, so the equality above is not simply the count
    // without hiding.
    EXPECT_NE(hidden, Texts(BuildGroups(FList, false)));
    EXPECT_EQ(Texts(index.Update(FList, false)), Texts(BuildGroups(FList, false)));
}

// Each change is made under the lock but without DeviceChanged, so the journal holds no record of
// it, and the update that looks at every device must still find it. The records case swaps one
// record for one other, so counting records alone would miss it.
TEST_F(FilterGroupIndexTest, AnUnreportedChangeIsFoundWhenEverythingIsLookedAt) {
    const std::pair<const char*, std::function<void(TBTDevice&)>> changes[] = {
        {"location", [](TBTDevice& d) { d.Location = "Garage"; }},
        {"class", [](TBTDevice& d) { d.SetMinorClass(1); }},
        {"records replaced by as many others", [](TBTDevice& d) { d.RawSDPRecords = {Record("Fax")}; }},
        {"last seen", [](TBTDevice& d) { d.LastSeen = TestNow - 40 * 86400; }},
        {"advertised services",
         [](TBTDevice& d) { d.ServiceUUIDs = {"{0000180D-0000-1000-8000-00805F9B34FB}"}; }},
        {"maker", [](TBTDevice& d) { d.ManufacturerData = {ManufacturerDataEntry(76, "")}; }},
    };
    for (const auto& [name, change] : changes) {
        // A new index per change counts the list as it stands. The changes pile up on the same
        // device across the loop, and each new index starts with the earlier ones already in.
        TFilterGroupIndex index;
        index.Update(FList, false);
        {
            TDeviceListLock lock(FList);
            change(FList.GetDevice(1));
        }
        EXPECT_EQ(Texts(index.Update(FList, false, true)), Texts(BuildGroups(FList, false))) << name;
    }
}

TEST_F(FilterGroupIndexTest, AnUpdateWithoutChangesChangesNoCategory) {
    TFilterGroupIndex index;
    // The first update counts everything. The second, with nothing changed, must flag no category.
    index.Update(FList, true);
    const auto before = Texts(index.Update(FList, true));
    // A value-initialized array holds only false.
    EXPECT_EQ(index.Changed(), (std::array<bool, FilterCategories.size()>{}));
    // With hiding on, the fifth device, last seen two days ago, is left out. Seeing it now brings
    // it into the location, type, last-seen and service counts. The maker flag, the element not
    // listed and so false, stays unset because the device has no manufacturer data.
    Change(4, [](TBTDevice& d) { d.LastSeen = TestNow; });
    EXPECT_NE(Texts(index.Update(FList, true)), before);
    EXPECT_EQ(index.Changed(), (std::array<bool, FilterCategories.size()>{true, true, true, true}));
}

TEST_F(FilterGroupIndexTest, TheMakerCategoryFollowsItsDevicesAndAloneChanges) {
    // The position of the maker category in FilterCategories, confirmed by the assertion below.
    constexpr std::size_t Maker = 4;
    ASSERT_EQ(FilterCategories[Maker].Kind, fkMaker);
    TFilterGroupIndex index;
    // No fixture device has manufacturer data, so the maker category starts empty.
    EXPECT_TRUE(index.Update(FList, false)[Maker].empty());
    // The device goes from company 76, to company 6 with one payload byte, to no data. It is the
    // only device with data, so each step leaves as many maker groups as it has entries.
    const std::vector<std::string> steps[] = {
        {ManufacturerDataEntry(76, "")}, {ManufacturerDataEntry(6, "\x01")}, {}};
    for (const std::vector<std::string>& data : steps) {
        Change(1, [&data](TBTDevice& d) { d.ManufacturerData = data; });
        const auto& groups = index.Update(FList, false);
        EXPECT_EQ(Texts(groups), Texts(BuildGroups(FList, false)));
        EXPECT_EQ(groups[Maker].size(), data.size());
        // Only the maker category is flagged, since the device's keys in the other categories do
        // not depend on its manufacturer data.
        EXPECT_EQ(index.Changed(),
                  (std::array<bool, FilterCategories.size()>{false, false, false, false, true}));
    }
}

} // namespace
} // namespace orvelle::test
