#pragma once
// A Speaker that keeps every text it is asked to speak, in order.

#include "speech/speaker.h"

#include <string>
#include <string_view>
#include <vector>

namespace ilvea::test {

class RecordingSpeaker final : public Speaker {
public:
    // Records the text; it has ended at once.
    void start(std::string_view text, Ended ended) override;
    void stop() override {}

    std::vector<std::string> spoken;
};

} // namespace ilvea::test
