// The local zone named once in TZ: the same local times as the system's zone file gives, TZ set by the user left
// alone, and a TZ changed later still followed.
#include "platform/LocalZone.h"

#include <QDateTime>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace scada;

namespace {

// TZ as it was before a test, put back after it however the test ends.
class TzScope {
public:
    TzScope()
    {
        if (const char *tz = std::getenv("TZ"))
            saved_ = tz;
    }
    ~TzScope() { set(saved_); }
    static void set(const std::optional<std::string> &tz)
    {
        if (tz)
            ::setenv("TZ", tz->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> saved_;
};

// Offsets from UTC of local times around the year, summer time's changes included where the zone has them.
std::vector<int> offsets()
{
    std::vector<int> out;
    for (int month = 1; month <= 12; ++month)
        for (int hour : {1, 2, 3, 12})
            out.push_back(QDateTime(QDate(2024, month, 27), QTime(hour, 30)).offsetFromUtc());
    return out;
}

} // namespace

TEST(LocalZone, TheZoneIsNamedOnceAndGivesTheSameLocalTimes)
{
    const TzScope keep;
    const struct {
        const char *name;
        std::optional<std::string> tz; // before PinLocalTimeZone
        std::optional<std::string> after;
    } cases[] = {
        {"control: TZ set by the user", std::string("Asia/Tokyo"), std::string("Asia/Tokyo")},
        {"TZ empty (UTC) is left as it is", std::string(""), std::string("")},
        {"TZ not set", std::nullopt, std::string(":/etc/localtime")},
    };
    for (const auto &c : cases) {
        TzScope::set(c.tz);
        const std::vector<int> before = offsets();
        PinLocalTimeZone();
        const char *now = std::getenv("TZ");
        ASSERT_EQ(now != nullptr, c.after.has_value()) << c.name;
        EXPECT_EQ(std::string(now), *c.after) << c.name;
        EXPECT_EQ(offsets(), before) << c.name;
    }
    // Named once, the zone still follows a TZ changed afterwards.
    TzScope::set(std::string("Asia/Tokyo"));
    EXPECT_EQ(QDateTime(QDate(2024, 7, 1), QTime(12, 0)).offsetFromUtc(), 9 * 3600);
    TzScope::set(std::string("UTC"));
    EXPECT_EQ(QDateTime(QDate(2024, 7, 1), QTime(12, 0)).offsetFromUtc(), 0);
}
