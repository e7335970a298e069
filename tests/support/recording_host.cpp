#include "support/recording_host.h"

#include <stdexcept>

namespace ilvea::test {

void RecordingHost::showPicture(const std::filesystem::path& file) {
    if (undecodable.count(file.filename().string()))
        throw std::runtime_error("cannot decode picture \"" + file.string() + "\"");
    pictures.push_back(file);
}

std::uint32_t RecordingHost::randomBelow(std::uint32_t bound) {
    randomBounds.push_back(bound);
    if (scriptedRandom.empty())
        return 0;
    const std::uint32_t value = scriptedRandom.front();
    scriptedRandom.pop_front();
    return value % bound;
}

} // namespace ilvea::test
