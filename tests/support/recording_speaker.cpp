#include "support/recording_speaker.h"

namespace ilvea::test {

void RecordingSpeaker::start(std::string_view text, Ended ended) {
    spoken.emplace_back(text);
    ended();
}

} // namespace ilvea::test
