#include "engine/greeting.h"

namespace ilvea {

std::string greetingForHour(int hour) {
    // The tests run in this order; at most one holds, and hour 0 greets with nothing.
    std::string greeting;
    if (hour >= 18 && hour < 24)
        greeting = "Good evening. ";
    if (hour > 0 && hour < 12)
        greeting = "Good morning.";
    if (hour > 11 && hour < 18)
        greeting = "Good afternoon.";
    return greeting;
}

} // namespace ilvea
