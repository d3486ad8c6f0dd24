/*
 * Ties one station's key, title and context to a cover sheet and the shared store. Setting the
 * covers builds a fresh sheet whose save action writes to the store; title and context changes are
 * forwarded to that sheet, and store changes come back as hasCoverChanged.
 */
#include "velmo/artworkmotion/station_cover_controls_model.h"

#include "velmo/artworkmotion/generated_covers.h"
#include "velmo/artworkmotion/station_cover_store.h"

namespace velmo {

StationCoverControlsModel::StationCoverControlsModel(QObject *parent) : QObject(parent)
{ }

StationCoverControlsModel::~StationCoverControlsModel() = default;

void StationCoverControlsModel::setCovers(GeneratedCovers *covers)
{
    if (covers == m_covers)
        return;
    // The old sheet refers to the old covers' generator and clock, so it goes before the pointer
    // is replaced.
    disconnect(m_storeConnection);
    m_sheet.reset();
    m_covers = covers;
    if (m_covers) {
        m_sheet = std::make_unique<GeneratedCoverSheet>(m_covers->generator(), m_covers->clock());
        m_sheet->setCover(m_title, m_context);
        // The covers are checked again when the save runs, since they may have gone by then. The
        // empty error text is enough, as the sheet shows its own message.
        m_sheet->setSave([this](const QByteArray &jpeg) {
            return m_covers ? m_covers->store().save(jpeg, m_key) : Result<void>(Error::failure({}));
        });
        m_storeConnection = connect(
            &m_covers->store(), &StationCoverStore::coversChanged, this, &StationCoverControlsModel::hasCoverChanged);
    }
    Q_EMIT coversChanged();
    Q_EMIT hasCoverChanged();
}

void StationCoverControlsModel::setKey(const QString &key)
{
    if (key == m_key)
        return;
    m_key = key;
    Q_EMIT keyChanged();
    // hasCover is looked up by key, so a new key can change its answer without any change in the
    // store.
    Q_EMIT hasCoverChanged();
}

void StationCoverControlsModel::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    if (m_sheet)
        m_sheet->setCover(m_title, m_context);
    Q_EMIT coverChanged();
}

void StationCoverControlsModel::setContext(const QString &context)
{
    if (context == m_context)
        return;
    m_context = context;
    if (m_sheet)
        m_sheet->setCover(m_title, m_context);
    Q_EMIT coverChanged();
}

bool StationCoverControlsModel::hasCover() const
{
    return m_covers && m_covers->store().hasCover(m_key);
}

void StationCoverControlsModel::remove()
{
    if (!m_covers)
        return;
    // No bytes means removal. Success needs no signal here, because the store's own one updates
    // hasCover.
    if (!m_covers->store().save(std::nullopt, m_key))
        setRemovalFailed(true);
}

void StationCoverControlsModel::dismissRemovalAlert()
{
    setRemovalFailed(false);
}

void StationCoverControlsModel::setRemovalFailed(bool failed)
{
    if (failed == m_removalFailed)
        return;
    m_removalFailed = failed;
    Q_EMIT removalFailedChanged();
}

} // namespace velmo
