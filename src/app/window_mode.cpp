#include "app/window_mode.h"

#include "app/termination_signals.h"
#include "windows/application.h"
#include "windows/form1.h"
#include "windows/program_icon.h"

#include <QMessageBox>
#include <QSocketNotifier>
#include <unistd.h>

namespace ilvea {

int runWindow(int& argc, char** argv) {
    Application app(argc, argv);
    TForm1 form;
    QApplication::setWindowIcon(programIcon());
    form.show();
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

int refuseInWindow(int& argc, char** argv, const std::string& message) {
    Application app(argc, argv);
    QApplication::setWindowIcon(programIcon());
    QMessageBox::critical(nullptr, QStringLiteral("Ilvea"), QString::fromStdString(message));
    return 1;
}

} // namespace ilvea
