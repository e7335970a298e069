#include "app/window_mode.h"

#include "app/show_request.h"
#include "app/termination_signals.h"
#include "windows/application.h"
#include "windows/bring_to_front.h"
#include "windows/form1.h"
#include "windows/program_icon.h"

#include <QMessageBox>
#include <QSocketNotifier>
#include <chrono>
#include <unistd.h>

namespace ilvea {

int runWindow(int& argc, char** argv, const std::filesystem::path& dataDir) {
    Application app(argc, argv);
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
    // The folder's path is kept whole on one line; wrapped, it broke inside a name.
    const QString folder = QString::fromStdString(dataDir.string()).toHtmlEscaped();
    QString text = QString::fromStdString(message).toHtmlEscaped();
    text.replace(folder, QStringLiteral("<nobr>%1</nobr>").arg(folder));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Ilvea"), text);
    box.setTextFormat(Qt::RichText);
    box.exec();
    return 1;
}

} // namespace ilvea
