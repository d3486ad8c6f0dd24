/*
 * Holds the card data and the playback time switch, and builds a card from them on demand for both
 * the preview and the share. Changes to either emit cardChanged, which tells a preview to ask
 * again. Sharing comes before the other actions: share() renders the card and keeps the picker it
 * presented, and copy() and saveImage() work through that picker.
 */
#include "velmo/playerviews/mac_now_playing_share_composer.h"

#include <QDir>
#include <QStandardPaths>

namespace velmo {

MacNowPlayingShareComposer::MacNowPlayingShareComposer(QObject *parent) : QObject(parent)
{ }

QList<double> MacNowPlayingShareComposer::standardEqualizerHeights()
{
    return {0.42, 0.76, 1.0, 0.65, 0.34};
}

QString MacNowPlayingShareComposer::proposedImageFileName(const QString &title)
{
    // "Either/Or" becomes "Either-Or.png". Trimming serves the blank test alone, so outer spaces
    // of a title stay in the name.
    QString name = title;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QChar(0), QLatin1Char('-'));
    // Never a hidden file named only by its extension.
    if (name.trimmed().isEmpty())
        name = QStringLiteral("Share Card");
    return name + QStringLiteral(".png");
}

void MacNowPlayingShareComposer::setPickers(SharingPickerSlot *pickers)
{
    if (m_pickers == pickers)
        return;
    m_pickers = pickers;
    Q_EMIT pickersChanged();
}

void MacNowPlayingShareComposer::setData(std::optional<MacNowPlayingShareCardData> data)
{
    m_data = std::move(data);
    // Empty data leaves the switch undecided, so the first real data still sets it. A first album
    // turns the default true to false, which emits cardChanged here and again below; m_data is
    // already stored by then, so listeners see the new card both times.
    if (m_data && !m_switchDecided) {
        m_switchDecided = true;
        setIncludePlaybackTime(m_data->kind == MacNowPlayingShareCardData::Kind::nowPlaying);
    }
    Q_EMIT dataChanged();
    Q_EMIT cardChanged();
}

QVariant MacNowPlayingShareComposer::dataValue() const
{
    return m_data ? QVariant::fromValue(*m_data) : QVariant();
}

void MacNowPlayingShareComposer::setDataValue(const QVariant &value)
{
    // The type must match exactly, with no conversion tried; anything else, an invalid QVariant
    // included, clears the card.
    if (value.metaType() == QMetaType::fromType<MacNowPlayingShareCardData>())
        setData(value.value<MacNowPlayingShareCardData>());
    else
        setData(std::nullopt);
}

void MacNowPlayingShareComposer::setIncludePlaybackTime(bool include)
{
    if (m_includePlaybackTime == include)
        return;
    m_includePlaybackTime = include;
    Q_EMIT includePlaybackTimeChanged();
    Q_EMIT cardChanged();
}

bool MacNowPlayingShareComposer::showsPlaybackTimeSwitch() const
{
    return m_data && m_data->kind == MacNowPlayingShareCardData::Kind::nowPlaying;
}

QString MacNowPlayingShareComposer::title() const
{
    return m_data && m_data->kind == MacNowPlayingShareCardData::Kind::album ? QStringLiteral("Share this album")
                                                                             : QStringLiteral("Share the moment");
}

QString MacNowPlayingShareComposer::shareButtonText() const
{
    return m_data && m_data->kind == MacNowPlayingShareCardData::Kind::album ? QStringLiteral("Share album")
                                                                             : QStringLiteral("Share now");
}

QString MacNowPlayingShareComposer::previewAccessibleName() const
{
    if (!m_data)
        return {};
    return QStringLiteral("Share card preview for ") + m_data->title + QStringLiteral(" by ") + m_data->artist;
}

QUrl MacNowPlayingShareComposer::proposedImageFile() const
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    // Without data the empty title falls back to "Share Card.png".
    return QUrl::fromLocalFile(QDir(folder).filePath(proposedImageFileName(m_data ? m_data->title : QString())));
}

std::optional<MacNowPlayingShareCard> MacNowPlayingShareComposer::card() const
{
    if (!m_data)
        return std::nullopt;
    return MacNowPlayingShareCard(*m_data, m_includePlaybackTime, standardEqualizerHeights());
}

bool MacNowPlayingShareComposer::share()
{
    const std::optional<MacNowPlayingShareCard> shared = card();
    if (!shared || !m_pickers)
        return false;
    // Dark whatever the sheet shows: the accent takes its dark variant.
    QImage image = shared->render(true);
    if (image.isNull())
        return false;
    const QString text = m_data->title + QStringLiteral(" \u2014 ") + m_data->artist + QStringLiteral(" \u00B7 ")
        + MacNowPlayingShareCard::productWebAddress();
    // Cleared only past the checks above, so a share that returns false leaves the last save's
    // message standing.
    setSaveError({});
    // The QPointer turns null if the picker is destroyed, after which copying does nothing and
    // saving returns false.
    m_picker = m_pickers->present(std::move(image), text);
    return true;
}

void MacNowPlayingShareComposer::copy()
{
    if (m_picker)
        m_picker->copy();
}

bool MacNowPlayingShareComposer::saveImage(const QUrl &file)
{
    // A refusal here leaves saveError as it was; only an attempted save sets or clears it.
    if (!m_picker || !file.isLocalFile())
        return false;
    const Result<void> saved = m_picker->saveImage(file.toLocalFile());
    setSaveError(saved ? QString() : saved.error().message);
    return saved.ok();
}

void MacNowPlayingShareComposer::setSaveError(const QString &error)
{
    if (m_saveError == error)
        return;
    m_saveError = error;
    Q_EMIT saveErrorChanged();
}

} // namespace velmo
