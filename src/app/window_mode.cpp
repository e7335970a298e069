#include "app/window_mode.h"

#include "windows/application.h"
#include "windows/form1.h"

#include <QIcon>

namespace ilvea {

int runWindow(int& argc, char** argv) {
    Application app(argc, argv);
    TForm1 form;
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/ilvea/builtin.jpg")));
    form.show();
    return app.exec();
}

} // namespace ilvea
