#include "engine/greeting.h"

#include <gtest/gtest.h>

namespace ilvea {
namespace {

TEST(Greeting, FollowsTheHourOfTheLocalTime) {
    const struct {
        int hour;
        const char* greeting;
    } cases[] = {
        {0, ""},
        {1, "Good morning."},
        {9, "Good morning."},
        {11, "Good morning."},
        {12, "Good afternoon."},
        {17, "Good afternoon."},
        {18, "Good evening. "},
        {23, "Good evening. "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(greetingForHour(c.hour), c.greeting) << "hour " << c.hour;
}

} // namespace
} // namespace ilvea
