// The groups of the filter tree and the device test behind a selected group, over a device list
// without any window: counts, order, letter case, "None", and the hiding option.
#include "views/FilterGroups.h"
#include "sdp/CompanyNames.h"
#include "sdp/SdpBuilder.h"
#include "tests/support/TestClock.h"
#include "views/DeviceFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace orvelle::test {
namespace {

constexpr std::int32_t TestNow = 1700000000;

// A group reduced to what the tests compare: shown text, filter value and device count. The
// defaulted == lets whole vectors of groups be compared.
struct TGroup {
    std::string Text;
    std::string Value;
    std::int32_t Count;
    bool operator==(const TGroup&) const = default;
};

// Lets gtest print a group readably in failure messages.
std::ostream& operator<<(std::ostream& stream, const TGroup& group) {
    return stream << '{' << group.Text << ", '" << group.Value << "', " << group.Count << '}';
}

class FilterGroupsTest : public ::testing::Test {
protected:
    // A device of class MAJOR/MINOR last seen AGE seconds ago in LOCATION, whose records name SERVICES.
    TBTDevice& Add(const std::string& address, std::int32_t age, const std::string& location,
                   std::int32_t major = 2, std::int32_t minor = 3,
                   const std::vector<std::string>& services = {}) {
        // The lock is held while the device is added and filled in. The reference returned is used
        // after the lock is released, so a caller that changes the device again takes the lock
        // itself.
        TDeviceListLock lock(FList);
        TBTDevice& device = FList.AddDevice(address);
        device.FirstSeen = device.LastSeen = TestNow - age;
        device.SeenCount = 1;
        device.Location = location;
        device.SetMajorClass(major);
        device.SetMinorClass(minor);
        for (const std::string& service : services)
            device.RawSDPRecords.push_back(TSdpRecord{{0x0100, TSdpData::Text(service)}}.Bytes());
        return device;
    }

    // Builds all groups and returns the row of the category whose kind is KIND. The node checks
    // make sure the row holds only group nodes of that kind. A kind with no category records a
    // failure and gives an empty list.
    std::vector<TGroup> Groups(TFilterKind kind, bool hideInactive = false) {
        const auto all = BuildGroups(FList, hideInactive);
        for (std::size_t i = 0; i < FilterCategories.size(); ++i) {
            if (FilterCategories[i].Kind != kind)
                continue;
            std::vector<TGroup> groups;
            for (const TFilterNodeData& node : all[i]) {
                EXPECT_FALSE(node.IsCategory);
                EXPECT_EQ(node.Kind, kind);
                groups.push_back({node.Text, node.Value, node.GroupCount});
            }
            return groups;
        }
        ADD_FAILURE() << "no category of kind " << kind;
        return {};
    }

    // The addresses of the devices FILTER admits, in list order, read under the lock.
    std::vector<std::string> Admitted(const TDeviceFilter& filter) {
        std::vector<std::string> addresses;
        TDeviceListLock lock(FList);
        for (int i = 0; i < FList.Count(); ++i)
            if (filter.Admits(FList.GetDevice(i)))
                addresses.push_back(FList.GetDevice(i).Address);
        return addresses;
    }

    TTestClock FClock{TestNow};
    TDeviceList FList;
};

// Groups come in the order their key is first met. "Lab", "LAB" and "lab" fold into one group
// named by the first form, "Lab", with a count of 3. The empty location becomes the "None" group,
// whose value stays empty.
TEST_F(FilterGroupsTest, GroupsComeInTheOrderMetUnderTheFirstFormWithNoneForAnEmptyKey) {
    Add("(00:00:00:00:00:01)", 0, "Lab");
    Add("(00:00:00:00:00:02)", 0, "");
    Add("(00:00:00:00:00:03)", 0, "LAB");
    Add("(00:00:00:00:00:04)", 0, "Office");
    Add("(00:00:00:00:00:05)", 0, "lab");
    const std::vector<TGroup> expected{{"Lab", "Lab", 3}, {"None", "", 1}, {"Office", "Office", 1}};
    EXPECT_EQ(Groups(fkLocation), expected);
}

// The Cyrillic key and the accented Latin service fold across letter case into one group each,
// named by the first form met. The Greek and CJK keys stand alone with a count of 1.
TEST_F(FilterGroupsTest, LetterCaseIsIgnoredInAnyScript) {
    const std::string kitchen = "\xD0\x9A\xD1\x83\xD1\x85\xD0\xBD\xD1\x8F"; // Кухня
    const std::string phone = "T\xC3\xA9l\xC3\xA9phone";                    // Téléphone
    Add("(00:00:00:00:00:01)", 0, kitchen, 2, 3, {phone});
    Add("(00:00:00:00:00:02)", 0, "\xD0\x9A\xD0\xA3\xD0\xA5\xD0\x9D\xD0\xAF", 2, 3, // КУХНЯ
        {"T\xC3\x89L\xC3\x89PHONE"});
    Add("(00:00:00:00:00:03)", 0, "\xCE\xA3\xCE\xAC\xCE\xBB\xCE\xB1", 2, 3, {"\xE5\xB0\x8F"}); // Σάλα, 小
    EXPECT_EQ(Groups(fkLocation), (std::vector<TGroup>{{kitchen, kitchen, 2},
                                                       {"\xCE\xA3\xCE\xAC\xCE\xBB\xCE\xB1",
                                                        "\xCE\xA3\xCE\xAC\xCE\xBB\xCE\xB1", 1}}));
    EXPECT_EQ(Groups(fkService),
              (std::vector<TGroup>{{phone, phone, 2}, {"\xE5\xB0\x8F", "\xE5\xB0\x8F", 1}}));
    // The filter value may come in any letter case and still admits both devices whose service
    // folds to it.
    EXPECT_EQ(Admitted(TDeviceFilter(fkService, "t\xC3\xA9l\xC3\xA9PHONE", false)),
              (std::vector<std::string>{"(00:00:00:00:00:01)", "(00:00:00:00:00:02)"}));
    EXPECT_EQ(Admitted(TDeviceFilter(fkLocation, kitchen, false)),
              std::vector<std::string>{"(00:00:00:00:00:01)"});
}

// Ages of 10 s, 4000 s and 200 days put one device each into Now, Today and Old. Class 2/3 gives
// "Smart Phone" and 1/3 gives "Laptop Computer". OBEX Object Push counts 2 because both spellings
// fold to one key, one per device.
TEST_F(FilterGroupsTest, EachCategoryCountsItsOwnKeys) {
    Add("(00:00:00:00:00:01)", 10, "Lab", 2, 3, {"Dial-up Networking", "OBEX Object Push"});
    Add("(00:00:00:00:00:02)", 4000, "Lab", 2, 3, {"obex object push"});
    Add("(00:00:00:00:00:03)", 200 * 86400, "Lab", 1, 3);
    EXPECT_EQ(Groups(fkLastSeen),
              (std::vector<TGroup>{{"Now", "Now", 1}, {"Today", "Today", 1}, {"Old", "Old", 1}}));
    EXPECT_EQ(Groups(fkType), (std::vector<TGroup>{{"Smart Phone", "Smart Phone", 2},
                                                   {"Laptop Computer", "Laptop Computer", 1}}));
    EXPECT_EQ(Groups(fkService), (std::vector<TGroup>{{"Dial-up Networking", "Dial-up Networking", 1},
                                                      {"OBEX Object Push", "OBEX Object Push", 2}}));
}

// Ages of 299 s and 301 s sit on either side of the hiding point, so with hiding on only the first
// device counts. The "Office" group then disappears instead of showing zero.
TEST_F(FilterGroupsTest, HidingInactiveDevicesLeavesThemOutOfEveryCount) {
    Add("(00:00:00:00:00:01)", 299, "Lab");
    Add("(00:00:00:00:00:02)", 301, "Lab");
    Add("(00:00:00:00:00:03)", 301, "Office");
    EXPECT_EQ(Groups(fkLocation, true), (std::vector<TGroup>{{"Lab", "Lab", 1}}));
    EXPECT_EQ(Groups(fkLocation, false), (std::vector<TGroup>{{"Lab", "Lab", 2}, {"Office", "Office", 1}}));
}

TEST_F(FilterGroupsTest, TheFilterOfAGroupAdmitsTheDevicesItCounted) {
    Add("(00:00:00:00:00:01)", 10, "Lab", 2, 3, {"OBEX Object Push"});
    Add("(00:00:00:00:00:02)", 4000, "Office", 1, 3, {"obex object push", "Headset"});
    Add("(00:00:00:00:00:03)", 200 * 86400, "", 2, 3);
    struct TCase {
        TFilterKind Kind;
        std::string Value;
        bool HideInactive;
        std::vector<std::string> Admitted;
    };
    // fkNone admits every device, or with hiding on only the 10 s device. An empty location value
    // admits only the device with no location, and a key no device has admits none.
    const TCase cases[] = {
        {fkNone, "", false, {"(00:00:00:00:00:01)", "(00:00:00:00:00:02)", "(00:00:00:00:00:03)"}},
        {fkNone, "", true, {"(00:00:00:00:00:01)"}},
        {fkLocation, "Office", false, {"(00:00:00:00:00:02)"}},
        {fkLocation, "", false, {"(00:00:00:00:00:03)"}},
        {fkType, "Smart Phone", false, {"(00:00:00:00:00:01)", "(00:00:00:00:00:03)"}},
        {fkType, "Smart Phone", true, {"(00:00:00:00:00:01)"}},
        {fkLastSeen, "Today", false, {"(00:00:00:00:00:02)"}},
        {fkService, "OBEX OBJECT PUSH", false, {"(00:00:00:00:00:01)", "(00:00:00:00:00:02)"}},
        {fkService, "Fax", false, {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Admitted(TDeviceFilter(c.Kind, c.Value, c.HideInactive)), c.Admitted)
            << "kind " << c.Kind << ", value '" << c.Value << "', hiding " << c.HideInactive;
}

// One classic device and three LE devices with static random addresses. The LE type texts come
// from the appearance, advertised UUIDs add to the service groups, and makers group by company
// name.
TEST_F(FilterGroupsTest, LowEnergyDevicesGroupByAppearanceAdvertisedServicesAndMaker) {
    Add("(00:00:00:00:00:01)", 0, "Lab", 2, 3, {"Heart Rate"});
    // The classic device has no manufacturer data, so no maker group exists yet.
    EXPECT_TRUE(Groups(fkMaker).empty()) << "no device has a maker";
    for (const auto& [address, appearance, company] :
         {std::tuple{"(C0:00:00:00:00:02)", 0x00C1, 76}, std::tuple{"(C0:00:00:00:00:03)", 0x00C2, 76},
          std::tuple{"(C0:00:00:00:00:04)", 0x0040, 0x7FFF}}) {
        // Class 0/0 leaves no class, so the appearance decides the type text.
        TBTDevice& device = Add(address, 0, "Lab", 0, 0);
        // Add released its lock on return, so the LE fields are set under a new one.
        TDeviceListLock lock(FList);
        device.Transports = {ltLE};
        device.AddressType = atStaticRandom;
        device.Appearance = appearance;
        device.ManufacturerData = {ManufacturerDataEntry(static_cast<std::uint16_t>(company), "")};
        device.ServiceUUIDs = {"{0000180D-0000-1000-8000-00805F9B34FB}",
                               "{0000FFF0-0000-1000-8000-00805F9B34FB}"};
    }
    const std::string apple = CompanyName(76);
    const std::string unnamed = "{0000FFF0-0000-1000-8000-00805F9B34FB}";
    // Each appearance gives its own type text, and the classic device keeps "Smart Phone".
    EXPECT_EQ(Groups(fkType), (std::vector<TGroup>{{"Smart Phone", "Smart Phone", 1},
                                                   {"Watch: Sports Watch", "Watch: Sports Watch", 1},
                                                   {"Watch", "Watch", 1},
                                                   {"Phone", "Phone", 1}}));
    // The known heart-rate UUID joins the "Heart Rate" record of the classic device for a count of
    // 4. The unknown UUID keeps its braced text as a group of 3.
    EXPECT_EQ(Groups(fkService),
              (std::vector<TGroup>{{"Heart Rate", "Heart Rate", 4}, {unnamed, unnamed, 3}}));
    // Company 0x7FFF gives no maker group, so only company 76 is grouped, with its two devices.
    EXPECT_EQ(Groups(fkMaker), (std::vector<TGroup>{{apple, apple, 2}}));
    // The "Watch" filter admits only the third device and not the "Watch: Sports Watch" one, so
    // type values must match whole, not by prefix.
    const std::pair<TDeviceFilter, std::vector<std::string>> cases[] = {
        {TDeviceFilter(fkType, "Watch", false), {"(C0:00:00:00:00:03)"}},
        {TDeviceFilter(fkType, "Phone", false), {"(C0:00:00:00:00:04)"}},
        {TDeviceFilter(fkService, "heart rate", false),
         {"(00:00:00:00:00:01)", "(C0:00:00:00:00:02)", "(C0:00:00:00:00:03)", "(C0:00:00:00:00:04)"}},
        {TDeviceFilter(fkService, unnamed, false),
         {"(C0:00:00:00:00:02)", "(C0:00:00:00:00:03)", "(C0:00:00:00:00:04)"}},
        {TDeviceFilter(fkMaker, apple, false), {"(C0:00:00:00:00:02)", "(C0:00:00:00:00:03)"}},
    };
    for (const auto& [filter, admitted] : cases)
        EXPECT_EQ(Admitted(filter), admitted);
}

} // namespace
} // namespace orvelle::test
