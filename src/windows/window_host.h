#pragma once
// The engine's view of the main window during a turn, a random message, or
// one of the session's steps (start, greeting, Exit).
// Trace lines are collected and handed to the debug window in one batch once
// the turn is over, so a turn over a large memory does not repaint per line.

#include "engine/session.h"

#include <string>
#include <vector>

namespace ilvea {

class TForm1;

class WindowHost final : public SessionHost {
public:
    explicit WindowHost(TForm1& form) : form_(form) {}

    void trace(std::string_view line) override { traceLines.emplace_back(line); }
    void showPicture(const std::filesystem::path& file) override;
    void showMessage(std::string_view text) override;
    void pumpMessages() override;
    void speak(std::string_view text) override;
    void reportError(std::string_view message) override;
    std::uint32_t randomBelow(std::uint32_t bound) override;
    void showLine(std::string_view text) override;

    std::vector<std::string> traceLines;

private:
    TForm1& form_;
};

} // namespace ilvea
