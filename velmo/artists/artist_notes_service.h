#pragma once

#include "velmo/library/name_keys.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velmo {

// The setting that switches artist notes on and off (true when unset).
inline const QString kArtistNotesEnabledKey = QStringLiteral("artist.notesEnabled");

// What is known of an artist: a photo and a biography, either may be missing.
struct ArtistInfo {
    std::optional<QByteArray> imageData;
    std::optional<QString> bio;

    // No photo bytes and no biography, or an empty one.
    bool isEmpty() const { return (!imageData || imageData->isEmpty()) && (!bio || bio->isEmpty()); }

    friend bool operator==(const ArtistInfo &, const ArtistInfo &) = default;
};

// The artist notes: a photo and a short biography per artist, from memory,
// else from the disk cache, else (when the caller allows the network) from
// the two fetchers. One photo lookup and one biography lookup per notes key
// at a time: later callers join it, and the fetcher gets the name as the
// first caller wrote it. Each result is merged with the entry as it stands
// when the lookup ends, kept in memory for good and written to disk; a miss
// is not remembered. Every file read and write runs on one worker.
// Main thread. The views' tests derive their fakes from it.
class ArtistNotesService {
public:
    using PhotoFetcher = std::function<QCoro::Task<std::optional<QByteArray>>(QString artist)>;
    using BiographyFetcher = std::function<QCoro::Task<std::optional<QString>>(QString artist)>;

    struct Options {
        // The cache folder; none: memory only.
        std::optional<QString> directory;
        // None: nothing is found online.
        PhotoFetcher photoFetcher;
        BiographyFetcher biographyFetcher;
    };

    static constexpr qsizetype kBiographyLimit = 420;

    // Memory only, and nothing found online.
    ArtistNotesService();
    explicit ArtistNotesService(Options options);
    virtual ~ArtistNotesService();

    ArtistNotesService(const ArtistNotesService &) = delete;
    ArtistNotesService &operator=(const ArtistNotesService &) = delete;

    // "ArtistNotes-v3" in the application's data folder; none without one.
    static std::optional<QString> standardDirectory();

    // The name as the caches key it: trimmed of white space and line
    // breaks, lower-cased.
    static QString cacheKey(const QString &artist) { return artist.trimmed().toLower(); }

    // False for names that stand for no one: empty, "unknown artist",
    // "various artists" (after trimming and lower-casing). Pure.
    static bool canLookUp(const QString &artist) { return canLookUpArtist(artist); }

    // Trimmed; beyond 420 characters, cut after the last "." within them,
    // else cut at 420 with "…".
    static QString clippedBiography(const QString &text);

    // The artist's photo: cached, else downloaded when the network is
    // allowed; nothing unless `lookUpAllowed` and canLookUp hold.
    virtual QCoro::Task<std::optional<QByteArray>> photo(QString artist, bool networkAllowed, bool lookUpAllowed);
    // The artist's biography: cached (when not empty), else downloaded when
    // the network is allowed.
    virtual QCoro::Task<std::optional<QString>> biography(QString artist, bool networkAllowed);
    // What the caches hold under `key` (see cacheKey): memory, else disk
    // (then kept in memory).
    virtual QCoro::Task<std::optional<ArtistInfo>> cachedInfo(QString key);

    // Waits until the worker has done every file job asked of it so far.
    QCoro::Task<> settle();

private:
    struct State;
    static QCoro::Task<std::optional<ArtistInfo>> cachedInfoOf(std::shared_ptr<State> state, QString key);
    static QCoro::Task<std::optional<QByteArray>> lookUpPhoto(
        std::shared_ptr<State> state, QString key, QString artist);
    static QCoro::Task<std::optional<QString>> lookUpBiography(
        std::shared_ptr<State> state, QString key, QString artist);
    static QCoro::Task<> saveToDisk(
        std::shared_ptr<State> state, QString key, std::optional<QByteArray> imageData, std::optional<QString> bio);

    std::shared_ptr<State> m_state;
};

} // namespace velmo
