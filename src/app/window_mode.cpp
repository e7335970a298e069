#include "app/window_mode.h"

#include "windows/application.h"
#include "windows/form1.h"

#include <QIcon>
#include <QMessageBox>

namespace ilvea {

int runWindow(int& argc, char** argv) {
    Application app(argc, argv);
    TForm1 form;
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/ilvea/builtin.jpg")));
    form.show();
    return app.exec();
}

int refuseInWindow(int& argc, char** argv, const std::string& message) {
    Application app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/ilvea/builtin.jpg")));
    QMessageBox::critical(nullptr, QStringLiteral("Ilvea"), QString::fromStdString(message));
    return 1;
}

} // namespace ilvea
