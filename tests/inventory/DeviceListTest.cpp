// The device list: look-ups through the address index against a linear search, the re-entrant lock
// across threads with its trace lines, and the change callback.
#include "tests/support/InventoryTestSupport.h"

#include "base/Trace.h"
#include "inventory/DeviceList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace orvelle {
namespace {

using test::ReadAll;
using test::TTempDir;

// Reference answer for the index: scans positions in order and returns the first exact match, so
// among duplicates it names the earliest record.
TBTDevice* LinearFind(TDeviceList& list, std::string_view address) {
    for (int i = 0; i < list.Count(); ++i) {
        if (list.GetDevice(i).Address == address)
            return &list.GetDevice(i);
    }
    return nullptr;
}

TEST(DeviceList, FindDeviceMatchesAddressesByteForByte) {
    TDeviceList list;
    const TDeviceListLock guard(list);
    // Look-up compares bytes exactly: addresses differing only in letter case are two records, and
    // a prefix, a trailing space or an empty string finds nothing.
    EXPECT_EQ(list.FindDevice("(00:0A:3A:54:12:34)"), nullptr);
    TBTDevice& upper = list.AddDevice("(00:0A:3A:54:12:3A)");
    // This record gets its address only after AddDevice returns, yet the look-up below must find
    // it.
    TBTDevice& lower = list.AddDevice();
    lower.Address = "(00:0a:3a:54:12:3a)";
    EXPECT_EQ(list.FindDevice("(00:0A:3A:54:12:3A)"), &upper);
    EXPECT_EQ(list.FindDevice("(00:0a:3a:54:12:3a)"), &lower);
    EXPECT_EQ(list.FindDevice("(00:0A:3A:54:12:3"), nullptr);
    EXPECT_EQ(list.FindDevice("(00:0A:3A:54:12:3A) "), nullptr);
    EXPECT_EQ(list.FindDevice(""), nullptr);
}

// The index must answer exactly as the linear search does through every way the list changes:
// duplicates (a loaded file may hold them), addresses assigned after AddDevice, deletions that
// uncover a later duplicate, and clearing.
TEST(DeviceList, IndexAgreesWithLinearSearchThroughChanges) {
    std::mt19937 random(20051207);
    // Only eight distinct addresses, so duplicates turn up often.
    const auto address = [&random] { return "(00:00:00:00:00:0" + std::to_string(random() % 8) + ")"; };
    TDeviceList list;
    const TDeviceListLock guard(list);
    // Records added without an address, waiting for one; a pointer is removed before its record is
    // deleted and all are dropped on Clear, so no stale pointer is ever written through.
    std::vector<TBTDevice*> unaddressed;
    for (int step = 0; step < 4000; ++step) {
        switch (random() % 10) {
        case 0:
        case 1:
        case 2:
            list.AddDevice(address());
            break;
        case 3:
        case 4:
            unaddressed.push_back(&list.AddDevice());
            break;
        case 5:
        case 6:
            if (!unaddressed.empty()) {
                unaddressed.back()->Address = address();
                unaddressed.pop_back();
            }
            break;
        case 7:
        case 8:
            if (list.Count() > 0) {
                const int index = static_cast<int>(random() % static_cast<unsigned>(list.Count()));
                // The pointer is dropped before Delete, because Delete moves later records up and
                // the same position then holds another record.
                std::erase(unaddressed, &list.GetDevice(index));
                list.Delete(index);
            }
            break;
        default:
            // Clear comes in one of fifty default steps, about once every five hundred steps, so
            // the list usually grows large between clears.
            if (random() % 50 == 0) {
                list.Clear();
                unaddressed.clear();
            }
        }
        for (int k = 0; k < 9; ++k) {
            // k of 8 asks for the empty string, the address of records still waiting for one.
            const std::string wanted = k == 8 ? std::string() : "(00:00:00:00:00:0" + std::to_string(k) + ")";
            ASSERT_EQ(list.FindDevice(wanted), LinearFind(list, wanted))
                << "step " << step << " address " << wanted;
        }
    }
}

TEST(DeviceList, DeleteMovesLaterRecordsUp) {
    TDeviceList list;
    const TDeviceListLock guard(list);
    list.AddDevice("a");
    list.AddDevice("b");
    list.AddDevice("c");
    list.Delete(1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetDevice(0).Address, "a");
    EXPECT_EQ(list.GetDevice(1).Address, "c");
    // After the move, the look-up returns the record's new position and the deleted address is
    // gone.
    EXPECT_EQ(list.FindDevice("c"), &list.GetDevice(1));
    EXPECT_EQ(list.FindDevice("b"), nullptr);
}

// Collects the ordinals ChangedSince hands to its callback; kept receives its result, whether the
// journal still covered everything since stamp.
std::vector<std::uint64_t> ChangedSince(const TDeviceList& list, std::uint64_t stamp, bool& kept) {
    std::vector<std::uint64_t> ordinals;
    kept = list.ChangedSince(stamp, [&ordinals](std::uint64_t ordinal) { ordinals.push_back(ordinal); });
    return ordinals;
}

// Ordinals follow the order of addition and survive deletions; the journal names additions,
// reported changes and deletions in order, and says so when it no longer holds what a reader missed.
TEST(DeviceList, JournalNamesEveryChangeInOrderUntilDropped) {
    TDeviceList list;
    const TDeviceListLock guard(list);
    const std::uint64_t start = list.Stamp();
    const std::uint64_t a = list.AddDevice("a").Ordinal();
    const std::uint64_t b = list.AddDevice("b").Ordinal();
    const std::uint64_t c = list.AddDevice("c").Ordinal();
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    const std::uint64_t added = list.Stamp();
    list.DeviceChanged(list.GetDevice(2));
    list.Delete(0);
    bool kept = false;
    // From the start: three additions, the change reported for c, then a's deletion, giving a, b,
    // c, c, a; from the stamp after the additions only c and a remain.
    EXPECT_EQ(ChangedSince(list, start, kept), (std::vector<std::uint64_t>{a, b, c, c, a}));
    EXPECT_TRUE(kept);
    EXPECT_EQ(ChangedSince(list, added, kept), (std::vector<std::uint64_t>{c, a}));
    EXPECT_TRUE(ChangedSince(list, list.Stamp(), kept).empty());
    EXPECT_TRUE(kept);
    // Ordinals outlive positions: a's deletion makes a unknown, while c, moved from position 2 to
    // 1, is still found by its ordinal.
    EXPECT_EQ(list.DeviceByOrdinal(a), nullptr);
    EXPECT_EQ(list.DeviceByOrdinal(c), &list.GetDevice(1));
    EXPECT_EQ(list.GetDevice(1).Ordinal(), c);

    const std::uint64_t beforeClear = list.Stamp();
    list.Clear();
    EXPECT_TRUE(ChangedSince(list, beforeClear, kept).empty());
    EXPECT_FALSE(kept) << "after Clear a reader must look at the whole list";
    const std::uint64_t d = list.AddDevice("d").Ordinal();
    // Clear does not reset the counter, so d comes after c.
    EXPECT_GT(d, c) << "ordinals are never given twice";

    const std::uint64_t beforeMany = list.Stamp();
    // Ten thousand changes to a one-record list make the journal too long to keep.
    for (int i = 0; i < 10000; ++i)
        list.DeviceChanged(list.GetDevice(0));
    ChangedSince(list, beforeMany, kept);
    EXPECT_FALSE(kept) << "a journal longer than its floor and the list is dropped";
}

// Taking the lock twice and releasing it once keeps the other thread out; the second release lets
// it in.
TEST(DeviceListLock, IsReentrantAndHeldUntilTheLastRelease) {
    TDeviceList list;
    std::atomic<bool> entered{false};
    // The main thread holds the lock twice, so the other thread blocks in its guard; the sleep
    // after one release gives it time to get in wrongly.
    list.LockList();
    list.LockList();
    std::thread other([&] {
        const TDeviceListLock guard(list);
        entered = true;
    });
    list.UnlockList();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(entered) << "the other thread got the lock while it was still held once";
    list.UnlockList();
    other.join();
    EXPECT_TRUE(entered);
}

// Two threads changing and reading records under the guard, the way the scan thread and the window
// share the list; ThreadSanitizer checks that every access is covered.
TEST(DeviceListLock, GuardsRecordsSharedBetweenThreads) {
    TDeviceList list;
    {
        const TDeviceListLock guard(list);
        list.AddDevice("(00:00:00:00:00:01)");
    }
    std::thread scanner([&] {
        for (int i = 0; i < 2000; ++i) {
            const TDeviceListLock guard(list);
            TBTDevice* device = list.FindDevice("(00:00:00:00:00:01)");
            // Each increment happens under the guard; the final count of exactly 2000 shows no
            // increment was lost.
            ++device->SeenCount;
            device->Location = "Room " + std::to_string(i);
            list.NotifyChanged();
        }
    });
    int seen = 0;
    for (int i = 0; i < 2000; ++i) {
        const TDeviceListLock guard(list);
        // A second guard on the same thread must not deadlock, since the lock is re-entrant.
        const TDeviceListLock again(list);
        seen = list.GetDevice(0).SeenCount;
    }
    scanner.join();
    const TDeviceListLock guard(list);
    EXPECT_EQ(list.GetDevice(0).SeenCount, 2000);
    EXPECT_LE(seen, 2000);
}

TEST(DeviceListLock, TracesLockAndUnlockAtLevel210) {
    const TTempDir directory;
    const std::string traceFile = directory.File("trace.log");
    // TraceStart returns 0 on success; the module's level is saved so it can be restored after the
    // test.
    ASSERT_EQ(TraceStart(traceFile.c_str()), 0);
    const int previous = TraceEnabled[TraceModule];
    TDeviceList list;
    // Lock and unlock at level 209 must leave no lines and at 210 one line each; finding the lock
    // line only once proves the 209 round stayed silent.
    TraceLevel(TraceModule, 209);
    list.LockList();
    list.UnlockList();
    TraceLevel(TraceModule, 210);
    list.LockList();
    list.UnlockList();
    TraceLevel(TraceModule, previous);
    TraceStop();
    const std::string trace = ReadAll(traceFile);
    const std::string lockLine = "]TDeviceList::LockList:197 TDeviceList::LockList\n";
    const std::string unlockLine = "]TDeviceList::UnlockList:205 TDeviceList::UnlockList\n";
    const auto lock = trace.find(lockLine);
    const auto unlock = trace.find(unlockLine);
    ASSERT_NE(lock, std::string::npos) << trace;
    ASSERT_NE(unlock, std::string::npos) << trace;
    EXPECT_LT(lock, unlock);
    EXPECT_EQ(trace.find(lockLine, lock + 1), std::string::npos) << "level 209 must not trace:\n" << trace;
}

TEST(DeviceList, NotifyChangedCallsTheInstalledCallback) {
    TDeviceList list;
    int calls = 0;
    const TDeviceListLock guard(list);
    // Without a callback installed NotifyChanged calls nothing, so this call is not counted; after
    // an empty function is set, calls stop counting again.
    list.NotifyChanged();
    list.SetChangeCallback([&calls] { ++calls; });
    list.NotifyChanged();
    list.NotifyChanged();
    EXPECT_EQ(calls, 2);
    list.SetChangeCallback({});
    list.NotifyChanged();
    EXPECT_EQ(calls, 2);
}

} // namespace
} // namespace orvelle
