#pragma once
// The program's icon: the one the desktop's icon theme has installed under
// the program's icon name (the desktop entry's Icon=), so the window, the
// task bar and the menu show the same figure.

#include "windows/app_id.h"

#include <QIcon>

namespace ilvea {

// The icon's name in the icon theme: the application id, as it is installed.
inline constexpr const char* kIconName = kAppId;

// The theme's icon of that name; the same figure built in where no theme has it.
QIcon programIcon();

} // namespace ilvea
