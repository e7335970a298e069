#include "windows/error_report.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

namespace ilvea {
namespace {

void showMessageBox(const QString& text) {
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Ilvea"), text);
}

ErrorReporter& currentReporter() {
    static ErrorReporter reporter = showMessageBox;
    return reporter;
}

} // namespace

void setErrorReporter(ErrorReporter reporter) {
    currentReporter() = reporter ? std::move(reporter) : ErrorReporter(showMessageBox);
}

void reportError(const QString& text) {
    currentReporter()(text);
}

void reportCurrentException() {
    try {
        throw;
    } catch (const std::exception& error) {
        reportError(QString::fromStdString(error.what()));
    } catch (...) {
        reportError(QStringLiteral("An unknown error occurred."));
    }
}

} // namespace ilvea
