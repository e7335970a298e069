#pragma once
// One chat from start to Exit, the same for the window and the console: the
// start-up steps, the greeting, the turns, the farewell and the final save, and
// the random source every draw of the session comes from. The front ends add
// only what is theirs (widgets and timers, or standard input and output).

#include "engine/complete_turn.h"
#include "engine/conversation.h"
#include "engine/turn_host.h"
#include "knowledge/record_file.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>

namespace ilvea {

// A turn host that can also show the lines said outside a turn.
class SessionHost : public TurnHost {
public:
    // Shows the greeting or the farewell; it is visible before it is spoken
    // (the window repaints, the console prints it).
    virtual void showLine(std::string_view text) = 0;
};

class Session {
public:
    static constexpr std::string_view kFarewell = "Thank you for chatting, good bye for now.";

    // The front end owns the conversation; the session works on it.
    // Seeded from the clock.
    explicit Session(Conversation& conversation);
    // Seeded for a repeatable run.
    Session(Conversation& conversation, std::uint32_t seed);

    Conversation& conversation() { return conversation_; }

    // The creation steps: an empty conversation, and log.txt when it is missing.
    // A failure is reported through `host`.
    void create(SessionHost& host);
    // The activation: reloads replacements and memory.txt (seeding it when
    // missing). Throws FileError; what the completed steps did stays.
    void activate();
    // Creation, then the first activation, for a front end that has nothing in
    // between: each step runs even when the one before failed, and every failure
    // is reported through `host`.
    void start(SessionHost& host);

    // Shows and speaks the greeting for the hour (0-23) and returns it.
    std::string greet(int hour, SessionHost& host);

    // One Enter turn on the input box text. Throws what the turn throws.
    TurnOutcome turn(std::string_view inputBoxText, TurnHost& host);

    // Saves the conversation's memory as memory.txt; a deferred save leaves the
    // flush to disk to a few seconds later. Throws FileError.
    void save(RecordFile::Durability durability = RecordFile::Durability::Flushed) const;

    // Exit: shows and speaks the farewell, runs `beforeSave` (the window stops
    // its timers there), then saves. Throws what the save throws; the farewell
    // has been said by then.
    void exit(SessionHost& host, const std::function<void()>& beforeSave = {});

    // Uniform integer in [0, bound); bound > 0.
    std::uint32_t randomBelow(std::uint32_t bound);

private:
    Conversation& conversation_;
    std::mt19937 random_;
};

} // namespace ilvea
