#pragma once
// Everything a conversation turn does outside its own state goes through this
// interface, so the window and the console run the same engine and tests can
// record every effect.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace ilvea {

class TurnHost {
public:
    virtual ~TurnHost() = default;
    // One line for the debug trace.
    virtual void trace(std::string_view line) = 0;
    // Shows a picture file that exists; throws std::exception when it cannot be decoded.
    virtual void showPicture(const std::filesystem::path& file) = 0;
    // Replaces the message box's whole text.
    virtual void showMessage(std::string_view text) = 0;
    // Lets the window repaint; user input stays held back until the turn ends.
    virtual void pumpMessages() = 0;
    // Speaks when "Speech" is on; does nothing otherwise.
    virtual void speak(std::string_view text) = 0;
    // Reports an error the turn recovered from (the application's error report).
    virtual void reportError(std::string_view message) = 0;
    // Uniform integer in [0, bound); bound > 0.
    virtual std::uint32_t randomBelow(std::uint32_t bound) = 0;
};

} // namespace ilvea
