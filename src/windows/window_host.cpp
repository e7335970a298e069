#include "windows/window_host.h"

#include "windows/error_report.h"
#include "windows/form1.h"

#include <QCoreApplication>

namespace ilvea {

void WindowHost::showPicture(const std::filesystem::path& file) {
    form_.loadPicture(file);
}

void WindowHost::showMessage(std::string_view text) {
    form_.showMessageText(text);
}

void WindowHost::pumpMessages() {
    // Lets the window repaint; typing waits until the turn is over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WindowHost::speak(std::string_view text) {
    form_.Speak(text);
}

void WindowHost::reportError(std::string_view message) {
    ilvea::reportError(QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
}

std::uint32_t WindowHost::randomBelow(std::uint32_t bound) {
    return form_.randomBelow(bound);
}

void WindowHost::showLine(std::string_view text) {
    showMessage(text);
    pumpMessages();
}

} // namespace ilvea
