#pragma once
// The shared main of the window tests: the application object of the program,
// with its error report replaced by a recorder.

#include "windows/application.h"

#include <QStringList>
#include <QtTest>

namespace ilvea::test {

// Every text the application reported since the last clear.
QStringList& reportedErrors();
void installRecordingErrorReport();

template <typename Tests> int runWindowTests(int argc, char** argv) {
    Application app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    installRecordingErrorReport();
    Tests tests;
    return QTest::qExec(&tests, argc, argv);
}

} // namespace ilvea::test

#define ILVEA_WINDOW_TEST_MAIN(Tests)                                                              \
    int main(int argc, char** argv) {                                                              \
        return ilvea::test::runWindowTests<Tests>(argc, argv);                                     \
    }
