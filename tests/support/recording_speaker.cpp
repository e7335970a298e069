#include "support/recording_speaker.h"

namespace ilvea::test {

void RecordingSpeaker::speak(std::string_view text) {
    spoken.emplace_back(text);
}

} // namespace ilvea::test
