#include "windows/program_icon.h"

// Registered by hand: the resource lives in a static library.
static void registerIconResources() {
    Q_INIT_RESOURCE(resources);
}

namespace ilvea {

QIcon programIcon() {
    registerIconResources();
    QIcon builtIn;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        builtIn.addFile(QStringLiteral(":/ilvea/icon/%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QLatin1String(kIconName), builtIn);
}

} // namespace ilvea
