/*
 * Parks coroutines under a number and brings each back with the first outcome that reaches it. A
 * new waiter goes into the map with its timer running; a settle, a timeout, a cancel and the
 * destructor then all go through finish, and whoever gets true from it must resume the handle.
 * cancelAll resumes inside its own call, while the others go through resumeLater.
 */
#include "Core/Engine/WaitSet.h"

#include <vector>

#include <QCoreApplication>
#include <QMetaObject>

WaitSet::~WaitSet()
{
    // Normally cancelled by the owner's teardown already; whatever is left
    // still resumes once, after the current work.
    const auto left = std::exchange(m_waiters, {});
    for (const auto& [key, waiter] : left) {
        if (finish(waiter, Outcome::Cancelled))
            resumeLater(waiter);
    }
}

std::shared_ptr<WaitSet::Waiter> WaitSet::add(std::int64_t key, std::chrono::milliseconds timeout,
                                              std::coroutine_handle<> handle)
{
    auto waiter = std::make_shared<Waiter>();
    waiter->handle = handle;
    m_waiters.emplace(key, waiter);
    waiter->timer.setSingleShot(true);
    std::weak_ptr<Waiter> weak = waiter;
    // The lambda holds the waiter weakly because a strong reference would make a cycle: the waiter
    // owns the timer, and the timer's connection would own the waiter.
    QObject::connect(&waiter->timer, &QTimer::timeout, &waiter->timer, [this, weak] {
        const std::shared_ptr<Waiter> w = weak.lock();
        if (w && finish(w, Outcome::TimedOut))
            resumeLater(w);
    });
    waiter->timer.start(timeout.count() > 0 ? timeout : std::chrono::milliseconds(0));
    return waiter;
}

bool WaitSet::finish(const std::shared_ptr<Waiter>& waiter, Outcome outcome)
{
    if (waiter->finished)
        return false;
    waiter->finished = true;
    waiter->outcome = outcome;
    waiter->timer.stop();
    // Searched by pointer, since several waits may share a key and erasing by key would drop them
    // all.
    for (auto it = m_waiters.begin(); it != m_waiters.end(); ++it) {
        if (it->second == waiter) {
            m_waiters.erase(it);
            break;
        }
    }
    return true;
}

void WaitSet::resumeLater(const std::shared_ptr<Waiter>& waiter)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        waiter->handle.resume();
        return;
    }
    // The copy keeps the waiter (and its timer) alive until the coroutine has run.
    QMetaObject::invokeMethod(app, [waiter] { waiter->handle.resume(); }, Qt::QueuedConnection);
}

void WaitSet::settle(std::int64_t key)
{
    // finish erases from the map, which would invalidate the iterator of the range, so the matches
    // are copied out first.
    std::vector<std::shared_ptr<Waiter>> settled;
    for (auto [it, end] = m_waiters.equal_range(key); it != end; ++it)
        settled.push_back(it->second);
    for (const auto& waiter : settled) {
        if (finish(waiter, Outcome::Settled))
            resumeLater(waiter);
    }
}

void WaitSet::cancelAll()
{
    m_cancelled = true;
    // A coroutine resumed below may settle other waits, so the loop walks a copy and finish passes
    // over those already done.
    std::vector<std::shared_ptr<Waiter>> pending;
    for (const auto& [key, waiter] : m_waiters)
        pending.push_back(waiter);
    for (const auto& waiter : pending) {
        if (finish(waiter, Outcome::Cancelled))
            waiter->handle.resume();
    }
}
