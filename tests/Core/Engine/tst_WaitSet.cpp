/*
 * Drives WaitSet through coroutines that each wait once on a key, and checks with which outcome
 * and how often they come back. waitOnce suspends inside wait() until a settle, the timeout,
 * cancelAll() or the set's destruction ends the wait, then records the outcome and raises a
 * counter that the tests compare. Settles and timeouts need a running event loop, so the tests
 * spin it with waitUntil or qWait, while cancelAll() resumes before it returns. A qWait(20) after
 * a resume gives a wrongly repeated one time to show up.
 */
#include <QCoreApplication>
#include <QtTest>

#include <qcoro/qcorotask.h>

#include "Core/Engine/WaitSet.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;
using Outcome = WaitSet::Outcome;

namespace {

// A coroutine that waits once and counts how often it was resumed.
struct Waiting
{
    int resumed = 0;
    std::optional<Outcome> outcome;
};

// A QCoro task starts running when it is called, so by the time this returns it has already
// reached wait() and a test may settle the key on its next line. The counter goes up after the
// outcome is stored, so a count of 1 means the outcome can be read.
QCoro::Task<> waitOnce(WaitSet& set, std::int64_t key, std::chrono::milliseconds timeout, Waiting& w)
{
    w.outcome = co_await set.wait(key, timeout);
    ++w.resumed;
}

} // namespace

class TestWaitSet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aSettleResumesOnceAfterTheCurrentWork()
    {
        WaitSet set;
        Waiting w;
        auto task = waitOnce(set, 7, 5s, w);
        set.settle(7);
        QCOMPARE(w.resumed, 0); // resumed by a queued call, not from inside settle()
        set.settle(7);          // a second delivery in the same turn
        QVERIFY(testsupport::waitUntil([&] { return w.resumed > 0; }));
        set.settle(7);          // and a late one
        QTest::qWait(20);
        QCOMPARE(w.resumed, 1);
        QCOMPARE(w.outcome, std::optional(Outcome::Settled));
        QVERIFY(set.isEmpty());
    }

    void aSettleForAnotherKeyLeavesTheWaitAlone()
    {
        WaitSet set;
        Waiting w;
        auto task = waitOnce(set, 1, 5s, w);
        set.settle(2);
        QTest::qWait(20);
        QCOMPARE(w.resumed, 0);
        QVERIFY(set.isWaiting(1));
        set.settle(1);
        QVERIFY(testsupport::waitUntil([&] { return w.resumed == 1; }));
    }

    void everyWaitOfAKeyIsSettled()
    {
        WaitSet set;
        Waiting a, b, c;
        auto ta = waitOnce(set, 3, 5s, a);
        auto tb = waitOnce(set, 3, 5s, b);
        auto tc = waitOnce(set, 4, 5s, c);
        set.settle(3);
        QVERIFY(testsupport::waitUntil([&] { return a.resumed == 1 && b.resumed == 1; }));
        QCOMPARE(c.resumed, 0);
        set.cancelAll();
        QCOMPARE(c.outcome, std::optional(Outcome::Cancelled));
    }

    void aWaitTimesOutOnceAndALateSettleFindsNothing()
    {
        WaitSet set;
        Waiting w;
        auto task = waitOnce(set, 9, 30ms, w);
        QVERIFY(testsupport::waitUntil([&] { return w.resumed == 1; }, 2000));
        QCOMPARE(w.outcome, std::optional(Outcome::TimedOut));
        QVERIFY(!set.isWaiting(9));
        set.settle(9);
        QTest::qWait(20);
        QCOMPARE(w.resumed, 1);
    }

    // qSleep blocks without running the event loop, so the 1 ms timer is overdue and the settle is
    // queued when waitUntil starts the loop. The test compares the count and leaves open which of
    // the two wins.
    void aSettleAndATimeoutInOneTurnResumeOnce()
    {
        WaitSet set;
        Waiting w;
        auto task = waitOnce(set, 5, 1ms, w);
        QTest::qSleep(5); // the timer is due when the loop next runs
        set.settle(5);
        QVERIFY(testsupport::waitUntil([&] { return w.resumed > 0; }));
        QTest::qWait(20);
        QCOMPARE(w.resumed, 1);
    }

    void cancellingResumesAtOnceAndLaterWaitsDoNotSuspend()
    {
        WaitSet set;
        Waiting first, later;
        auto t1 = waitOnce(set, 1, 5s, first);
        set.cancelAll();
        QCOMPARE(first.resumed, 1);
        QCOMPARE(first.outcome, std::optional(Outcome::Cancelled));
        // The set stays cancelled, so this wait completes without suspending: the count is already
        // 1 before the event loop runs again.
        auto t2 = waitOnce(set, 1, 5s, later);
        QCOMPARE(later.resumed, 1);
        QCOMPARE(later.outcome, std::optional(Outcome::Cancelled));
        set.settle(1);
        QTest::qWait(20);
        QCOMPARE(first.resumed, 1);
        QCOMPARE(later.resumed, 1);
    }

    void aWaitLeftAtDestructionStillResumesOnce()
    {
        // Declared outside the lambda because the coroutine still writes to it once the set's
        // destruction has ended the wait.
        Waiting w;
        QCoro::Task<> task = [&]() {
            auto set = std::make_unique<WaitSet>();
            auto t = waitOnce(*set, 1, 5s, w);
            set.reset();
            return t;
        }();
        QVERIFY(testsupport::waitUntil([&] { return w.resumed == 1; }));
        QCOMPARE(w.outcome, std::optional(Outcome::Cancelled));
    }
};

TAVREL_TEST_MAIN(TestWaitSet, QCoreApplication)
#include "tst_WaitSet.moc"
