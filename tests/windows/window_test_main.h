#pragma once
// The shared main of the window tests: the application object of the program,
// with its error report replaced by a recorder.

#include "windows/application.h"

#include <QApplication>
#include <QStringList>
#include <QWidget>
#include <QtTest>

namespace ilvea::test {

// Every text the application reported since the last clear.
QStringList& reportedErrors();
// Every notice (what the program goes on without) since the last clear.
QStringList& reportedNotices();
void installRecordingErrorReport();

// Shows `window`, makes it the active window and waits until it is.
inline bool makeActive(QWidget& window) {
    window.show();
    window.activateWindow();
    const bool active = QTest::qWaitForWindowActive(&window);
    QCoreApplication::processEvents();
    return active && QApplication::activeWindow() == &window;
}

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
