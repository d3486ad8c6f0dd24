/*
 * Feeds a view with one row for each track to send or, once there are items, one for each item
 * with its state turned into display text. setTracks() and setItems() fill two separate lists, and
 * whether the item list is empty decides which of them rowCount() and data() read. Title, artist
 * and artwork roles come from the row's track either way, while status roles pass through
 * statusView() and exist for items only. Album cover keys are found on demand inside data() and
 * kept until the next setTracks().
 */
#include "velmo/phonelink/transfer_sheet_rows_model.h"

#include "velmo/design/symbol_table.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/mac_library.h"

#include <cmath>

namespace velmo {

namespace {

using Case = TransferModel::Item::State::Case;
using StatusView = TransferSheetRowsModel::StatusView;

StatusView working(const char *text, const QString &symbol)
{
    return {QStringLiteral("working"), QString::fromUtf8(text), symbol, QStringLiteral("secondary"), {}, 0};
}

StatusView final(const char *text, const QString &symbol, const char *tone, const QString &detail)
{
    return {QStringLiteral("final"), QString::fromUtf8(text), symbol, QString::fromUtf8(tone), detail, 1};
}

// The order of the tests picks the label when a receipt meets several: a replaced file that was
// also an alternate encoding shows as upgraded, and a duplicate counts only when neither earlier
// test holds.
StatusView sentView(const VelmoTransferContract::Receipt &receipt)
{
    using namespace VelmoTransferContract;
    if (receipt.libraryAction == LibraryAction::replacedExisting)
        return final("Upgraded on iPhone", symbolName("arrow.up.circle.fill"), "green", receipt.message);
    if (receipt.candidateMatch == CandidateMatch::alternateEncoding)
        return final("Alternate already represented", symbolName("equal.circle.fill"), "secondary", receipt.message);
    if (receipt.outcome == Outcome::duplicate)
        return final("Exact file already there", symbolName("equal.circle.fill"), "secondary", receipt.message);
    return final("Imported on iPhone", symbolName("checkmark.circle.fill"), "green", receipt.message);
}

} // namespace

TransferSheetRowsModel::TransferSheetRowsModel(MacLibrary &library, ArtworkKey artworkKey, QObject *parent)
    : QAbstractListModel(parent), m_library(library), m_artworkKey(std::move(artworkKey))
{ }

TransferSheetRowsModel::StatusView TransferSheetRowsModel::statusView(const TransferModel::Item::State &state)
{
    switch (state.kind) {
    case Case::pending:
        return working("Waiting", symbolName("clock"));
    case Case::preparing:
        return working("Preparing original file", symbolName("icloud.and.arrow.down"));
    case Case::hashing:
        return working("Verifying exact bytes", symbolName("number"));
    case Case::connecting:
        return working("Connecting nearby", symbolName("wifi"));
    case Case::awaitingReceipt:
        return working("iPhone is verifying and importing", symbolName("checkmark.shield"));
    case Case::uploading:
        // std::clamp would hand NaN back unchanged, so a fraction that is not finite is caught
        // first and gives an empty bar.
        return {QStringLiteral("uploading"), uploadingText(state.fraction), {}, QStringLiteral("secondary"), {},
            std::isfinite(state.fraction) ? std::clamp(state.fraction, 0.0, 1.0) : 0.0};
    case Case::sent:
        return state.receipt ? sentView(*state.receipt) : sentView({});
    case Case::failed:
        return state.receiptUnknown
            ? final("Receipt not confirmed", symbolName("exclamationmark.triangle.fill"), "red", state.message)
            : final("Couldn\u2019t send", symbolName("exclamationmark.triangle.fill"), "red", state.message);
    case Case::cancelled:
        return state.receiptUnknown
            ? final("Cancelled \u00B7 result unknown", symbolName("xmark.circle.fill"), "secondary", state.message)
            : final("Cancelled", symbolName("xmark.circle.fill"), "secondary", state.message);
    }
    return {};
}

QString TransferSheetRowsModel::uploadingText(double fraction)
{
    // A fraction of 0.125 becomes 12.5 and rounds to 13. The finite test is needed because
    // converting NaN or infinity to an integer is undefined.
    const double percent = std::isfinite(fraction) ? std::round(fraction * 100) : 0;
    return QStringLiteral("Uploading %1%").arg(static_cast<qint64>(percent));
}

void TransferSheetRowsModel::setTracks(const QList<MacTrack> &tracks)
{
    // Items on show hide the tracks, so swapping the tracks then needs no reset: they are next
    // read when setItems() empties the items, which resets the model itself. The cover keys are
    // dropped in both cases, since item rows use them too.
    m_albumArtworkKeys.clear();
    if (showsItems()) {
        m_tracks = tracks;
        return;
    }
    beginResetModel();
    m_tracks = tracks;
    endResetModel();
}

void TransferSheetRowsModel::setItems(const QList<TransferModel::Item> &items)
{
    // Rows are the same only with equal ids in the same order. Comparing sizes first keeps
    // m_items[i] in range, as the loop does not start when they differ.
    bool sameRows = items.size() == m_items.size();
    for (qsizetype i = 0; sameRows && i < items.size(); ++i)
        sameRows = items[i].id() == m_items[i].id();
    if (!sameRows) {
        // The change between tracks and items also comes through here, because an empty list and a
        // filled one differ in size.
        beginResetModel();
        m_items = items;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i] == m_items[i])
            continue;
        m_items[i] = items[i];
        // With no roles named, the view takes all of them as changed, but it keeps the row itself,
        // so frequent state updates do not rebuild the list.
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
}

int TransferSheetRowsModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(showsItems() ? m_items.size() : m_tracks.size());
}

const MacTrack &TransferSheetRowsModel::trackAt(int row) const
{
    return showsItems() ? m_items.at(row).track : m_tracks.at(row);
}

QVariant TransferSheetRowsModel::data(const QModelIndex &index, int role) const
{
    // Rejects rows outside rowCount(), which the at() calls below rely on.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MacTrack &track = trackAt(index.row());
    switch (role) {
    case titleRole:
        // An override wins even when its title is empty; there is no fallback to the descriptor
        // field by field.
        return track.metadataOverride ? track.metadataOverride->title : track.descriptor.title;
    case artistRole:
        return track.metadataOverride ? track.metadataOverride->artist : track.descriptor.artist;
    case monogramRole:
        return track.metadataOverride ? track.metadataOverride->album : track.descriptor.album;
    case seedRole:
        return track.artworkSeed();
    case artworkKeyRole:
        return artworkKey(track);
    default:
        break;
    }
    // Track rows have no state, and m_items is empty here, so the status roles must stop before
    // the lookup below.
    if (!showsItems())
        return {};
    const StatusView view = statusView(m_items.at(index.row()).state);
    switch (role) {
    case statusKindRole:
        return view.kind;
    case statusTextRole:
        return view.text;
    case statusSymbolRole:
        return view.symbol;
    case statusToneRole:
        return view.tone;
    case statusDetailRole:
        return view.detail;
    case fractionRole:
        return view.fraction;
    default:
        return {};
    }
}

QString TransferSheetRowsModel::artworkKey(const MacTrack &track) const
{
    if (!m_artworkKey)
        return {};
    if (track.artworkData)
        return m_artworkKey(track.artworkData);
    const QString album = AlbumDerivation::albumKey(track);
    if (const auto found = m_albumArtworkKeys.constFind(album); found != m_albumArtworkKeys.cend())
        return *found;
    // The result is stored even when it is an empty key, and the lookup above tests for presence,
    // not content. An album without a cover is therefore searched for once, not on each repaint.
    const QString key = m_artworkKey(m_library.artworkData(track));
    m_albumArtworkKeys.insert(album, key);
    return key;
}

QHash<int, QByteArray> TransferSheetRowsModel::roleNames() const
{
    return {{titleRole, "title"}, {artistRole, "artist"}, {artworkKeyRole, "artworkKey"}, {seedRole, "seed"},
        {monogramRole, "monogramSource"}, {statusKindRole, "statusKind"}, {statusTextRole, "statusText"},
        {statusSymbolRole, "statusSymbol"}, {statusToneRole, "statusTone"}, {statusDetailRole, "statusDetail"},
        {fractionRole, "fraction"}};
}

} // namespace velmo
