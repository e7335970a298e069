#pragma once
// The application object. The windows run their handlers through
// runReportingErrors; this catches what escapes anything else delivered by the
// event loop, the same way, and the loop goes on.

#include <QApplication>

namespace ilvea {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace ilvea
