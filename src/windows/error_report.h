#pragma once
// The application's one error report: every error that ends an event handler,
// and every error a handler recovers from, ends up here.

#include <QString>

class QWidget;
#include <functional>
#include <utility>

namespace ilvea {

using ErrorReporter = std::function<void(const QString& text)>;

// Replaces the report (tests install a recorder). An empty function restores
// the default, a critical message box showing the text.
void setErrorReporter(ErrorReporter reporter);

void reportError(const QString& text);

// A notice about something the program goes on without (no speech): it must
// not block typing, so by default it is a message box that is not modal, does
// not take the keyboard from the window in use, and is shown once the event
// loop runs (after the main window). Tests replace it like the error report.
void setNoticeReporter(ErrorReporter reporter);
void reportNotice(const QString& text);
// The widget a notice never covers (the input box); null for none.
void setNoticeKeepsClearOf(QWidget* widget);

// Reports the exception being handled: a std::exception by its text, anything
// else as an unknown error. Only valid inside a catch block.
void reportCurrentException();

// The one way a handler runs: whatever escapes it is reported and goes no
// further, so the event loop and the caller's remaining steps go on. Returns
// whether the handler finished without an error.
template <typename Handler> bool runReportingErrors(Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (...) {
        reportCurrentException();
        return false;
    }
}

} // namespace ilvea
