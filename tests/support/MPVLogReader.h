#pragma once

#include <atomic>
#include <thread>

#include <QByteArray>

#include <mpv/client.h>

namespace testsupport {

// Collects mpv's verbose log on a client of its own, which does not keep the
// core up, until the core shuts down.
class MPVLogReader
{
public:
    explicit MPVLogReader(mpv_handle* core) : m_client(mpv_create_weak_client(core, "log"))
    {
        mpv_request_log_messages(m_client, "v");
        m_thread = std::thread([this] { read(); });
    }
    ~MPVLogReader()
    {
        m_stop.store(true);
        m_thread.join();
    }

    QByteArray untilShutdown()
    {
        m_thread.join();
        m_thread = std::thread([] {});
        return m_text;
    }

private:
    void read()
    {
        while (!m_stop.load()) {
            const mpv_event* event = mpv_wait_event(m_client, 0.1);
            if (event->event_id == MPV_EVENT_SHUTDOWN)
                break;
            if (event->event_id == MPV_EVENT_LOG_MESSAGE) {
                const auto* message = static_cast<const mpv_event_log_message*>(event->data);
                m_text += "[" + QByteArray(message->prefix) + "] " + QByteArray(message->text);
            }
        }
        mpv_destroy(m_client);
    }

    mpv_handle* m_client;
    std::atomic<bool> m_stop{false};
    QByteArray m_text;
    std::thread m_thread;
};

} // namespace testsupport
