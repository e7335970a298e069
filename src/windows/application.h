#pragma once
// The application object: an exception that leaves an event handler is passed
// to the error report and the event loop goes on.

#include <QApplication>

namespace ilvea {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace ilvea
