#include "window_test_main.h"

#include "windows/error_report.h"

namespace ilvea::test {

QStringList& reportedErrors() {
    static QStringList errors;
    return errors;
}

QStringList& reportedNotices() {
    static QStringList notices;
    return notices;
}

void installRecordingErrorReport() {
    setErrorReporter([](const QString& text) { reportedErrors().append(text); });
    setNoticeReporter([](const QString& text) { reportedNotices().append(text); });
}

} // namespace ilvea::test
