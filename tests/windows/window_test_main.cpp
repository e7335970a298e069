#include "window_test_main.h"

#include "windows/error_report.h"

namespace ilvea::test {

QStringList& reportedErrors() {
    static QStringList errors;
    return errors;
}

void installRecordingErrorReport() {
    setErrorReporter([](const QString& text) { reportedErrors().append(text); });
}

} // namespace ilvea::test
