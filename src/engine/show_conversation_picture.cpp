#include "engine/show_conversation_picture.h"

#include "knowledge/data_files.h"

#include <exception>

namespace ilvea {

void showConversationPicture(std::string_view fileName, TurnHost& host) {
    const std::filesystem::path file = conversationPicture(fileName);
    if (file.empty())
        return;
    try {
        host.showPicture(file);
    } catch (const std::exception& error) {
        host.reportError(error.what());
    }
}

} // namespace ilvea
