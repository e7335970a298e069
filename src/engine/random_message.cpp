#include "engine/random_message.h"

#include "engine/unicode_case.h"
#include "knowledge/record_cut.h"
#include "knowledge/text.h"

#include <cstdint>
#include <vector>

namespace ilvea {

std::optional<std::string> drawRandomMessage(const Conversation& c, TurnHost& host) {
    // Drawing among the qualifying records only gives each of them the same chance
    // as drawing any record until one qualifies, and it ends when none does.
    std::vector<std::size_t> qualifying;
    for (std::size_t index = 0; index < c.DATA.size(); ++index)
        if (contains(c.DATA[index], "motivation"))
            qualifying.push_back(index);
    if (qualifying.empty())
        return std::nullopt;

    const auto count = static_cast<std::uint32_t>(qualifying.size());
    const std::string_view TEMP = c.DATA[qualifying[host.randomBelow(count)]];
    // Markers are not interpreted here: the answer side is the message.
    return upperFirst(answerSide(TEMP)) + ".";
}

} // namespace ilvea
