// The last-seen age texts of the device filter, by the local calendar.
#include "views/DeviceFilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace orvelle::test {
namespace {

// timegm ignores TZ, so the case tables give the same instants whatever zone a test sets.
std::int32_t Utc(int year, int month, int day, int hour, int minute) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    return static_cast<std::int32_t>(timegm(&fields));
}

// Local time is TZ (a POSIX zone rule) while it lives; the tests' own zone, UTC, comes back after.
class TLocalZone {
public:
    // Sets the zone for the scope and sets "UTC" back on destruction, not whatever zone was set
    // before.
    explicit TLocalZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TLocalZone() {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    TLocalZone(const TLocalZone&) = delete;
    TLocalZone& operator=(const TLocalZone&) = delete;
};

// Under 300 s before now, or any time after now, is "Now"; from 300 s it is "Last Hour". 22:00 is
// 90 min before 23:30 and falls on the same day, so it is "Today". 23:50 on 31 December against
// 00:40 is only 50 min, which gives "Last Hour", so the hour test comes before the calendar; at
// 00:50 it is 60 min, and the previous month gives "Old".
TEST(AgeBucketTextTest, AgesFallIntoTheirBucketsByLocalCalendar) {
    struct TCase {
        std::int32_t Now;
        std::int32_t Time;
        const char* Text;
    };
    const std::int32_t evening = Utc(2023, 11, 14, 23, 30);
    const TCase cases[] = {
        {evening, evening - 4 * 60, "Now"},
        {evening, evening - 299, "Now"},
        {evening, evening + 100, "Now"},
        {evening, evening - 300, "Last Hour"},
        {evening, evening - 40 * 60, "Last Hour"},
        {evening, Utc(2023, 11, 14, 22, 0), "Today"},
        {evening, Utc(2023, 11, 14, 0, 0), "Today"},
        {evening, Utc(2023, 11, 13, 23, 59), "Yesterday"},
        {evening, Utc(2023, 11, 13, 0, 0), "Yesterday"},
        {evening, Utc(2023, 11, 12, 23, 59), "This Month"},
        {evening, Utc(2023, 11, 1, 0, 0), "This Month"},
        {evening, Utc(2023, 10, 31, 23, 59), "Old"},
        {Utc(2023, 12, 1, 12, 0), Utc(2023, 11, 30, 12, 0), "Yesterday"},
        {Utc(2024, 1, 1, 0, 50), Utc(2023, 12, 31, 23, 50), "Old"},
        {Utc(2024, 1, 1, 0, 40), Utc(2023, 12, 31, 23, 50), "Last Hour"},
        {Utc(2024, 1, 1, 0, 0), 0, "Old"},
    };
    // "UTC0" is the POSIX rule for UTC, with no summer time.
    TLocalZone zone("UTC0");
    for (const TCase& c : cases)
        EXPECT_STREQ(TAgeBuckets(c.Now).Text(c.Time), c.Text) << "now " << c.Now << ", time " << c.Time;
}

// In XST-10, 23:30 UTC is 09:30 on 15 November local, and 14:00 UTC is local midnight, which gives
// "Today". In EST5EDT, 04:00 UTC on 5 November is still EDT, 00:00 local, which gives "Yesterday".
// 05:00 UTC on 6 November is EST midnight, which gives "Today". So each time uses the offset in
// force at that instant.
TEST(AgeBucketTextTest, DaysAndMonthsAreThoseOfTheLocalCalendar) {
    struct TCase {
        const char* Zone;
        std::int32_t Now;
        std::int32_t Time;
        const char* Text;
    };
    // XST-10 is ten hours ahead of UTC; EST5EDT left summer time at 02:00 local on 5 November 2023.
    const TCase cases[] = {
        {"XST-10", Utc(2023, 11, 14, 23, 30), Utc(2023, 11, 14, 14, 0), "Today"},
        {"XST-10", Utc(2023, 11, 14, 23, 30), Utc(2023, 11, 14, 13, 59), "Yesterday"},
        {"XST-10", Utc(2023, 11, 30, 20, 0), Utc(2023, 11, 30, 8, 0), "Yesterday"},
        {"XST-10", Utc(2023, 11, 30, 20, 0), Utc(2023, 11, 29, 8, 0), "Old"},
        {"XST-10", Utc(2023, 12, 31, 15, 0), Utc(2023, 12, 31, 13, 30), "Old"},
        {"EST5EDT,M3.2.0,M11.1.0", Utc(2023, 11, 6, 8, 0), Utc(2023, 11, 5, 4, 0), "Yesterday"},
        {"EST5EDT,M3.2.0,M11.1.0", Utc(2023, 11, 6, 8, 0), Utc(2023, 11, 5, 3, 59), "This Month"},
        {"EST5EDT,M3.2.0,M11.1.0", Utc(2023, 11, 6, 8, 0), Utc(2023, 11, 6, 5, 0), "Today"},
        {"EST5EDT,M3.2.0,M11.1.0", Utc(2023, 11, 6, 8, 0), Utc(2023, 11, 6, 4, 59), "Yesterday"},
    };
    for (const TCase& c : cases) {
        // Built inside the loop, so each case sets its own zone and UTC returns at the end of each
        // pass.
        TLocalZone zone(c.Zone);
        EXPECT_STREQ(TAgeBuckets(c.Now).Text(c.Time), c.Text)
            << c.Zone << ": now " << c.Now << ", time " << c.Time;
    }
}

} // namespace
} // namespace orvelle::test
