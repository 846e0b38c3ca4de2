/*
 * Raises real signals in the test process and checks that TerminationSignals turns them into a Qt
 * signal delivered by the event loop, not from within the handler. It also checks that one object
 * at a time holds the handlers and that its destructor puts back what was installed before.
 */
#include <csignal>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QtTest>

#include "Platform/TerminationSignals.h"
#include "support/TestSupport.h"

namespace {

volatile std::sig_atomic_t g_earlierHandlerRan = 0;

void earlierHandler(int)
{
    g_earlierHandlerRan = 1;
}

} // namespace

class TestTerminationSignals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachSignalArrivesOnTheEventLoop_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void eachSignalArrivesOnTheEventLoop()
    {
        QFETCH(int, signal);
        TerminationSignals termination;
        QVERIFY(termination.isActive());
        QSignalSpy received(&termination, &TerminationSignals::received);
        // Twice in a row, before the loop runs: both arrive, in order.
        std::raise(signal);
        std::raise(signal);
        // raise() returns after the handler has run, so a count of 0 shows that nothing is emitted
        // from the handler itself.
        QCOMPARE(received.count(), 0);
        QVERIFY(received.wait(2000) || received.count() > 0);
        // The wait above may end after the first emission, so the second is polled for.
        QTRY_COMPARE(received.count(), 2);
        QCOMPARE(received.at(0).at(0).toInt(), signal);
    }

    void goingAwayRestoresTheEarlierHandlers()
    {
        // Installed before the object is made, so that this is the handler its destructor has to
        // restore.
        std::signal(SIGTERM, earlierHandler);
        {
            TerminationSignals termination;
            QVERIFY(termination.isActive());
            // A second one at the same time takes nothing over.
            TerminationSignals another;
            QVERIFY(!another.isActive());
        }
        g_earlierHandlerRan = 0;
        std::raise(SIGTERM);
        QVERIFY(g_earlierHandlerRan);
        std::signal(SIGTERM, SIG_DFL);
        // And it can be made again afterwards.
        TerminationSignals again;
        QVERIFY(again.isActive());
    }
};

TAVREL_TEST_MAIN(TestTerminationSignals, QCoreApplication)
#include "tst_TerminationSignals.moc"
