#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace velmo {

// Decides which tracks form a compilation: one release (the same album title
// and the same cover bytes) whose tracks are by several artists and whose
// album-artist tags do not already hold them together. A pure decision over
// plain values; texts are compared after normalized(), in the fixed
// en_US_POSIX rules, never the user's locale.
class VelmoAlbumGroupingPolicy {
public:
    VelmoAlbumGroupingPolicy() = delete;

    // The tag values of one track, without its identifier.
    struct Tags {
        QString album;
        QString artist;
        // Absent counts as empty.
        std::optional<QString> albumArtist;
        QString title;
        // 0 when the tags have none.
        qint64 disc = 0;
        qint64 number = 0;
        // coverKey() of the track's artwork; absent without artwork.
        std::optional<QString> cover;
    };

    // One track offered to compilationIDs(); `id` is returned for the tracks
    // of a compilation.
    template<typename ID> struct Candidate : Tags {
        ID id;
    };

    // One release: a normalised album title with a cover key.
    struct Release {
        QString album;
        QString cover;
        friend bool operator==(const Release &, const Release &) = default;
    };
    // A place on a release; discs below 2 count as disc 1.
    struct Position {
        qint64 disc = 1;
        qint64 number = 0;
        friend bool operator==(const Position &, const Position &) = default;
    };
    // What occupies a position: normalised track artist and title.
    struct Song {
        QString artist;
        QString title;
        friend bool operator==(const Song &, const Song &) = default;
    };

    // Cover keys of one inference run, by the artwork's bytes, so that a cover
    // shared by many tracks is hashed once. Bytes held in one buffer are found
    // without reading them: the cache keeps a reference, so a cached buffer
    // can neither change nor be reused while the cache lives. Other bytes are
    // compared only with cached ones of the same size and the same sample.
    class CoverCache {
    public:
        // The key of bytes equal to these; a new buffer found by content is
        // remembered as well.
        std::optional<QString> find(const QByteArray &bytes);
        void insert(const QByteArray &bytes, const QString &key);
        // The number of distinct byte strings held.
        qsizetype size() const { return qsizetype(m_keys.size()); }

    private:
        static size_t sample(const QByteArray &bytes);
        void remember(const QByteArray &bytes, qsizetype index);

        std::vector<QString> m_keys;
        // Every buffer seen, kept alive, with the index of its key.
        std::vector<std::pair<QByteArray, qsizetype>> m_buffers;
        QHash<const char *, qsizetype> m_byBuffer;
        // Buffer positions of the distinct byte strings, by sample.
        QMultiHash<size_t, qsizetype> m_bySample;
    };

    static const QString kUnknownAlbum;
    static const QString kUnknownArtist;
    static constexpr int kMinimumPositions = 3;
    static constexpr int kMinimumArtists = 2;
    static constexpr int kMinimumAlbumArtists = 2;

    // Trimmed of white space and line breaks, then folded for case and
    // diacritics in en_US_POSIX.
    static QString normalized(const QString &text);

    // The SHA-256 of the artwork bytes as 64 lowercase hexadecimal digits;
    // absent for absent or empty bytes (the cache is then not touched).
    static std::optional<QString> coverKey(const std::optional<QByteArray> &bytes, CoverCache &cache);

    // The identifiers of every candidate that belongs to a compilation. The
    // result does not depend on the order of the candidates.
    template<typename ID> static QSet<ID> compilationIDs(const QList<Candidate<ID>> &candidates)
    {
        std::vector<const Tags *> tags;
        tags.reserve(candidates.size());
        for (const Candidate<ID> &candidate : candidates)
            tags.push_back(&candidate);
        QSet<ID> ids;
        for (qsizetype index : compilationMembers(tags))
            ids.insert(candidates.at(index).id);
        return ids;
    }

    // The positions in `tags` of every track that belongs to a compilation,
    // ascending.
    static std::vector<qsizetype> compilationMembers(const std::vector<const Tags *> &tags);
};

size_t qHash(const VelmoAlbumGroupingPolicy::Release &release, size_t seed = 0);
size_t qHash(const VelmoAlbumGroupingPolicy::Position &position, size_t seed = 0);
size_t qHash(const VelmoAlbumGroupingPolicy::Song &song, size_t seed = 0);

} // namespace velmo
