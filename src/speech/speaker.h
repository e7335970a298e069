#pragma once
// The voice behind the one speak operation. Speaking is synchronous: speak()
// returns once the text has been spoken.

#include <memory>
#include <string>
#include <string_view>

namespace ilvea {

class Speaker {
public:
    virtual ~Speaker() = default;
    virtual void speak(std::string_view text) = 0;
};

class SilentSpeaker final : public Speaker {
public:
    void speak(std::string_view) override {}
};

// Opens espeak-ng with the voice of the user's language (see voice_choice.h) and
// audio output. Throws
// std::runtime_error with a readable reason when no voice or audio output can be had.
std::unique_ptr<Speaker> openEspeakSpeaker();

// The espeak-ng library version the program runs with, e.g. "1.51".
std::string espeakVersion();

} // namespace ilvea
