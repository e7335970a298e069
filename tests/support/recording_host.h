#pragma once
// A TurnHost that records every effect of a turn, with scripted random numbers.

#include "engine/turn_host.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace ilvea::test {

class RecordingHost : public TurnHost {
public:
    void trace(std::string_view line) override { traces.emplace_back(line); }
    void showPicture(const std::filesystem::path& file) override;
    void showMessage(std::string_view text) override { messages.emplace_back(text); }
    void pumpMessages() override { ++pumps; }
    void speak(std::string_view text) override {
        if (speechOn)
            spoken.emplace_back(text);
    }
    void reportError(std::string_view message) override { errors.emplace_back(message); }
    // Scripted values first (each taken modulo the bound), then 0.
    std::uint32_t randomBelow(std::uint32_t bound) override;

    std::vector<std::string> traces;
    std::vector<std::filesystem::path> pictures;
    std::vector<std::string> messages;
    std::vector<std::string> spoken;
    std::vector<std::string> errors;
    std::vector<std::uint32_t> randomBounds;
    std::deque<std::uint32_t> scriptedRandom;
    // Pictures whose file name is in here fail to decode.
    std::set<std::string> undecodable;
    int pumps = 0;
    bool speechOn = true;
};

} // namespace ilvea::test
