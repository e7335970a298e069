// Handlers run through one error route: what escapes them reaches the one error
// report, and the event loop (or the caller's next step) goes on.

#include "window_test_main.h"
#include "windows/error_report.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <stdexcept>

namespace {

class Throwing : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            throw std::runtime_error("Cannot open file \"/data/memory.txt\"");
        if (event->type() == QEvent::Type(QEvent::User + 1))
            throw 42;
        return QObject::event(event);
    }
};

} // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void errorsLeavingAHandlerAreReportedAndTheLoopGoesOn() {
        using ilvea::test::reportedErrors;
        reportedErrors().clear();
        Throwing target;
        QEvent fileError(QEvent::User);
        QVERIFY(!QCoreApplication::sendEvent(&target, &fileError));
        QCOMPARE(reportedErrors(), QStringList{"Cannot open file \"/data/memory.txt\""});

        // Posted events and timers keep being delivered after a failing handler.
        QCoreApplication::postEvent(&target, new QEvent(QEvent::Type(QEvent::User + 1)));
        bool later = false;
        QTimer::singleShot(0, [&later] { later = true; });
        QTRY_VERIFY(later);
        QCOMPARE(reportedErrors().size(), 2);
        QCOMPARE(reportedErrors()[1], QStringLiteral("An unknown error occurred."));
        reportedErrors().clear();
    }

    void handlersRunThroughTheSameReport() {
        using ilvea::runReportingErrors;
        using ilvea::test::reportedErrors;
        reportedErrors().clear();
        int ran = 0;
        QVERIFY(runReportingErrors([&ran] { ++ran; }));
        QCOMPARE(ran, 1);
        QVERIFY(reportedErrors().isEmpty());

        QVERIFY(!runReportingErrors(
            [] { throw std::runtime_error("Cannot open file \"/data/help.txt\""); }));
        QVERIFY(!runReportingErrors([] { throw 42; }));
        QCOMPARE(reportedErrors(), (QStringList{"Cannot open file \"/data/help.txt\"",
                                                "An unknown error occurred."}));
        reportedErrors().clear();
    }
};

ILVEA_WINDOW_TEST_MAIN(ApplicationTest)
#include "application_test.moc"
