#pragma once
// Chatting in a terminal with the same engine and data files as the window:
// greeting, one turn per input line, good bye and save at the end of input.

#include <cstdint>
#include <iosfwd>
#include <memory>

namespace ilvea {

class Speaker;

struct ConsoleSession {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    // Write every debug trace line to `err`.
    bool trace = false;
    // Null: nothing is spoken.
    Speaker* speaker = nullptr;
    // The hour of the local time for the greeting, 0 to 23.
    int hour = 0;
    std::uint32_t seed = 0;
    // Standard input is a terminal: a person types, and is told how, once.
    bool inputIsTerminal = false;
    // Asked before each line is read: true ends the session as the end of input does.
    bool (*stopRequested)() = nullptr;
};

// Returns the exit code: 0, or 1 when memory.txt could not be saved at the end.
// Output that can no longer be written (the reader went away) ends the session
// as the end of input does.
int runConsole(const ConsoleSession& session);

// The voice for the console, chosen as for the window: none when muted; what
// the choice has to say (no speech, an unknown ILVEA_VOICE) goes to `err` once.
std::unique_ptr<Speaker> openConsoleSpeaker(bool mute, std::ostream& err);

// The hour of the local time as the C library gives it (TZ honoured).
int localHour();

} // namespace ilvea
