#include "velmo/playback/render_command_lane.h"

#include <algorithm>

namespace velmo {

namespace {

bool isTransport(RenderCommand::Kind kind)
{
    return kind == RenderCommand::Kind::Play || kind == RenderCommand::Kind::Pause;
}

} // namespace

DecodeStream *RenderCommandLane::post(const RenderCommand &command)
{
    flush();
    if (m_waiting.empty() && m_queue.push(command))
        return nullptr;
    bool keep = true;
    DecodeStream *dropped = coalesce(command, keep);
    if (keep)
        m_waiting.push_back(command);
    m_roomWanted.store(true, std::memory_order_release);
    return dropped;
}

// Drops what `command` makes pointless among the waiting commands of its
// node; the node ends in the same state as if all of them had run.
DecodeStream *RenderCommandLane::coalesce(const RenderCommand &command, bool &keep)
{
    using Kind = RenderCommand::Kind;
    DecodeStream *dropped = nullptr;
    const auto sameNode = [&](const RenderCommand &waiting) { return waiting.node == command.node; };
    std::erase_if(m_waiting, [&](const RenderCommand &waiting) {
        if (!sameNode(waiting))
            return false;
        bool replaced = false;
        switch (command.kind) {
        case Kind::Play:
        case Kind::Pause:
            // Only the last play or pause counts.
            replaced = isTransport(waiting.kind);
            break;
        case Kind::Attach:
            // A stream attached and replaced before it ever played.
            replaced = waiting.kind == Kind::Attach;
            break;
        case Kind::Stop:
            // A stop leaves no stream and nothing playing, whatever came before.
            replaced = waiting.kind != Kind::Stop;
            break;
        }
        if (replaced && waiting.kind == Kind::Attach)
            dropped = waiting.stream;
        return replaced;
    });
    // One waiting stop of a node does what a second one would.
    keep = !(command.kind == Kind::Stop
        && std::any_of(m_waiting.cbegin(), m_waiting.cend(),
            [&](const RenderCommand &waiting) { return sameNode(waiting) && waiting.kind == Kind::Stop; }));
    return dropped;
}

void RenderCommandLane::flush()
{
    while (!m_waiting.empty() && m_queue.push(m_waiting.front()))
        m_waiting.pop_front();
    if (!m_waiting.empty())
        m_roomWanted.store(true, std::memory_order_release);
}

} // namespace velmo
