/*
 * Keeps handlers in one list in the order added and calls those matching an event's command.
 */
#include "platform/mpris/remote_command_center.h"

#include <algorithm>

namespace velmo {

RemoteCommandCenter::Token RemoteCommandCenter::addTarget(RemoteCommand command, Handler handler)
{
    // Counted up before use, so tokens start at 1 and 0 names no target.
    const Token token = ++m_lastToken;
    m_targets.append({token, command, std::move(handler)});
    Q_EMIT targetsChanged();
    return token;
}

bool RemoteCommandCenter::hasTarget(RemoteCommand command) const
{
    return std::any_of(
        m_targets.cbegin(), m_targets.cend(), [command](const Target &t) { return t.command == command; });
}

RemoteCommandHandlerStatus RemoteCommandCenter::send(const RemoteCommandEvent &event)
{
    RemoteCommandHandlerStatus status = RemoteCommandHandlerStatus::commandFailed;
    // A handler may add targets: walk a copy.
    const QList<Target> targets = m_targets;
    // Each matching handler overwrites the status: a failure followed by a success answers
    // success.
    for (const Target &target : targets) {
        if (target.command == event.command)
            status = target.handler(event);
    }
    return status;
}

} // namespace velmo
