/*
 * Holds the text being typed for one artwork and hands it over as a preparation that is not
 * automatic. The artwork is addressed by the hex SHA-256 of its bytes, the key for both the
 * remembered descriptions and the saved entries. The count and the checks are worked out from the
 * current text on each read, so directionChanged is enough to refresh them.
 */
#include "velmo/artworkmotion/artwork_motion_prompt_editor.h"

#include "platform/sha256.h"
#include "velmo/artworkmotion/artwork_motion_planner.h"
#include "velmo/artworkmotion/artwork_motion_preparation.h"
#include "velmo/artworkmotion/artwork_motion_store.h"

namespace velmo {

// The key is hashed from m_data, as the argument is already moved out; m_data must stay declared
// before m_key.
ArtworkMotionPromptEditor::ArtworkMotionPromptEditor(
    ArtworkMotionStore &store, ArtworkMotionPreparation &preparation, QByteArray data, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_preparation(preparation),
      m_data(std::move(data)),
      m_key(Sha256::hexDigest(m_data))
{ }

void ArtworkMotionPromptEditor::setDirection(const QString &direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    Q_EMIT directionChanged();
}

QString ArtworkMotionPromptEditor::countText() const
{
    return QStringLiteral("%1/%2 characters")
        .arg(ArtworkMotionPlanner::characterCount(m_direction))
        .arg(ArtworkMotionPlanner::kMaxDirectionLength);
}

bool ArtworkMotionPromptEditor::overLimit() const
{
    return ArtworkMotionPlanner::characterCount(m_direction) > ArtworkMotionPlanner::kMaxDirectionLength;
}

bool ArtworkMotionPromptEditor::canSubmit() const
{
    return !m_direction.trimmed().isEmpty() && !overLimit();
}

void ArtworkMotionPromptEditor::load()
{
    // Presence decides, not content: a remembered empty description still wins over a saved one.
    if (const auto remembered = m_preparation.directions().constFind(m_key);
        remembered != m_preparation.directions().constEnd())
        setDirection(*remembered);
    else if (const auto entry = m_store.entries().constFind(m_key); entry != m_store.entries().constEnd())
        setDirection(entry->direction.value_or(QString()));
    else
        setDirection({});
}

void ArtworkMotionPromptEditor::submit()
{
    if (!canSubmit())
        return;
    // Cancelled first, because prepare() starts nothing while a preparation runs for the key.
    m_preparation.cancel(m_key);
    m_preparation.prepare(m_key, m_data, m_direction, false);
    Q_EMIT dismissRequested();
}

} // namespace velmo
