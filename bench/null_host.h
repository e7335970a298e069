#pragma once
// A turn host for benchmarks: no speech, no painting; trace lines are kept as
// a debug window would keep them, draws are seeded.

#include "engine/turn_host.h"

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace ilvea::bench {

class NullHost : public ilvea::TurnHost {
public:
    void trace(std::string_view line) override { lines.emplace_back(line); }
    void showPicture(const std::filesystem::path&) override {}
    void showMessage(std::string_view) override {}
    void pumpMessages() override {}
    void speak(std::string_view) override {}
    void reportError(std::string_view) override {}
    std::uint32_t randomBelow(std::uint32_t bound) override { return random_() % bound; }

    std::vector<std::string> lines;

private:
    std::mt19937 random_{7};
};

} // namespace ilvea::bench
