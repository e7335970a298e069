#pragma once
// espeak-ng spoken directly to the sound server, on a thread of its own.

#include "speech/speaker.h"

#include <memory>
#include <string>
#include <vector>

namespace ilvea {

// Opens espeak-ng with the first of `voices` it has (espeak-ng's default voice
// when it has none of them), named in `voiceTaken`, and audio output. Throws
// std::runtime_error with a readable reason when no voice or audio output can
// be had.
std::unique_ptr<Speaker> openEspeakSpeaker(const std::vector<std::string>& voices,
                                           std::string& voiceTaken);

// The espeak-ng library version the program runs with, e.g. "1.51".
std::string espeakVersion();

} // namespace ilvea
