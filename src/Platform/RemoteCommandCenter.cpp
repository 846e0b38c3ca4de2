/*
 * Runs a command's handlers for an event and folds their results into one status. The first
 * shared() call builds the centre, whose constructor calls MprisService::publish().
 */
#include "Platform/RemoteCommandCenter.h"

#include "Platform/MprisService.h"

void RemoteCommand::addTarget(Handler handler)
{
    m_handlers.push_back(std::move(handler));
}

RemoteCommandHandlerStatus RemoteCommand::dispatch(const RemoteCommandEvent& event) const
{
    if (m_handlers.empty())
        return RemoteCommandHandlerStatus::commandFailed;
    auto status = RemoteCommandHandlerStatus::success;
    // A copy: a handler may add another one.
    const std::vector<Handler> handlers = m_handlers;
    // A failure does not stop the loop: with success, commandFailed, success, all three run and
    // commandFailed is returned.
    for (const Handler& handler : handlers) {
        if (handler(event) != RemoteCommandHandlerStatus::success)
            status = RemoteCommandHandlerStatus::commandFailed;
    }
    return status;
}

RemoteCommandCenter::RemoteCommandCenter()
{
    MprisService::publish();
}

RemoteCommandCenter& RemoteCommandCenter::shared()
{
    static RemoteCommandCenter center;
    return center;
}
