#pragma once
// The application's one error report: every error that ends an event handler,
// and every error a handler recovers from, ends up here.

#include <QString>
#include <functional>

namespace ilvea {

using ErrorReporter = std::function<void(const QString& text)>;

// Replaces the report (tests install a recorder). An empty function restores
// the default, a critical message box showing the text.
void setErrorReporter(ErrorReporter reporter);

void reportError(const QString& text);

} // namespace ilvea
