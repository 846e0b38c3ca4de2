#pragma once

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <map>
#include <memory>

#include <QObject>
#include <QTimer>

// Coroutine waits keyed by a number (a playlist entry, a command's reply id).
// Each wait is resumed exactly once: when its key is settled, when its time is
// up, or when the set is cancelled. A settle that finds no wait, or comes a
// second time, does nothing. GUI thread only.
//
//   const WaitSet::Outcome outcome = co_await waits.wait(key, timeout);
class WaitSet
{
public:
    enum class Outcome { Settled, TimedOut, Cancelled };

private:
    struct Waiter
    {
        std::coroutine_handle<> handle;
        Outcome outcome = Outcome::Cancelled;
        bool finished = false;
        QTimer timer;
    };

public:
    class Awaiter
    {
    public:
        Awaiter(WaitSet& set, std::int64_t key, std::chrono::milliseconds timeout)
            : m_set(set), m_key(key), m_timeout(timeout)
        {
        }
        bool await_ready() const noexcept { return m_set.m_cancelled; }
        void await_suspend(std::coroutine_handle<> handle) { m_waiter = m_set.add(m_key, m_timeout, handle); }
        Outcome await_resume() const noexcept { return m_waiter ? m_waiter->outcome : Outcome::Cancelled; }

    private:
        WaitSet& m_set;
        std::int64_t m_key;
        std::chrono::milliseconds m_timeout;
        std::shared_ptr<Waiter> m_waiter;
    };

    WaitSet() = default;
    WaitSet(const WaitSet&) = delete;
    WaitSet& operator=(const WaitSet&) = delete;
    ~WaitSet();

    Awaiter wait(std::int64_t key, std::chrono::milliseconds timeout) { return Awaiter(*this, key, timeout); }

    // Resumes the waits for this key, after the current work (a queued call),
    // so the code that settles them runs to its end first.
    void settle(std::int64_t key);
    // Resumes every wait at once with Cancelled; later waits do not suspend.
    // For teardown: the waiting coroutines unwind before their owner goes.
    void cancelAll();

    bool isWaiting(std::int64_t key) const { return m_waiters.count(key) != 0; }
    bool isEmpty() const { return m_waiters.empty(); }

private:
    std::shared_ptr<Waiter> add(std::int64_t key, std::chrono::milliseconds timeout, std::coroutine_handle<> handle);
    // Takes the waiter out of the set and marks it finished; false when it was already.
    bool finish(const std::shared_ptr<Waiter>& waiter, Outcome outcome);
    static void resumeLater(const std::shared_ptr<Waiter>& waiter);

    std::multimap<std::int64_t, std::shared_ptr<Waiter>> m_waiters;
    bool m_cancelled = false;
};
