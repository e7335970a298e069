#include "app/window_mode.h"

#include "app/show_request.h"
#include "app/termination_signals.h"
#include "windows/app_id.h"
#include "windows/application.h"
#include "windows/bring_to_front.h"
#include "windows/form1.h"
#include "windows/program_icon.h"

#include <QMessageBox>
#include <QSocketNotifier>
#include <QTextBoundaryFinder>
#include <chrono>
#include <unistd.h>

namespace ilvea {

int runWindow(int& argc, char** argv, const std::filesystem::path& dataDir) {
    Application app(argc, argv);
    // Desktops match the window to its entry and icon by this name (on Wayland, its app id).
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kAppId));
    TForm1 form;
    QApplication::setWindowIcon(programIcon());
    form.show();
    const ShowRequestServer showRequests(dataDir, [&form] { bringToFront(form); });
    // Logging out, Ctrl-C in the terminal: closed as by the close button, which saves.
    catchTerminationSignals();
    QSocketNotifier terminated(terminationFd(), QSocketNotifier::Read);
    QObject::connect(&terminated, &QSocketNotifier::activated, [&] {
        char bytes[16];
        while (::read(terminationFd(), bytes, sizeof bytes) > 0) {
        }
        const bool closed = form.close();
        QCoreApplication::exit(closed ? 0 : 1);
    });
    return app.exec();
}

int showRunningWindow(int& argc, char** argv, const std::filesystem::path& dataDir,
                      const std::string& message) {
    if (askRunningToShow(dataDir, std::chrono::seconds(2)))
        return 0;
    Application app(argc, argv);
    QApplication::setWindowIcon(programIcon());
    // The folder's path may not fit on one line: it is broken only after a
    // separator, never inside a name (a word joiner follows every other letter).
    const QString folder = QString::fromStdString(dataDir.string());
    QString joined;
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, folder);
    for (qsizetype start = 0, end; (end = letters.toNextBoundary()) > 0; start = end) {
        const QStringView letter = QStringView(folder).mid(start, end - start);
        joined += letter;
        if (letter != u"/")
            joined += QChar(0x2060);
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Ilvea"),
                    QString::fromStdString(message).replace(folder, joined));
    box.exec();
    return 1;
}

} // namespace ilvea
