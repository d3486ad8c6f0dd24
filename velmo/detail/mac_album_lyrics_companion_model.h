#pragma once

#include "velmo/detail/companion_services.h"
#include "velmo/library/mac_track.h"
#include "velmo/online/lyrics.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo {

class LyricsService;

// The line the player is singing: the last timed line, in list order, whose
// time is at most the elapsed time plus a quarter second lead; the scan
// stops at the first timed line later than that. Nothing for plain lyrics.
std::optional<int> currentLyricLineIndex(const Lyrics &lyrics, double elapsed);

// The rows of the lyrics shown: their text, whether they are current or
// past, and whether a click may seek.
class LyricLinesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The lyrics companion makes its lines.")
public:
    enum Role { TextRole = Qt::UserRole + 1, CurrentRole, PastRole, SeekableRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A reset: a new answer.
    void setLyrics(const Lyrics &lyrics, std::optional<int> current);
    // Changes only the rows whose marks change.
    void setCurrent(std::optional<int> current);

private:
    Lyrics m_lyrics;
    std::optional<int> m_current;
};

// The lyrics of one track, in time with whatever the player plays: looks
// them up when started and again when the online switch flips, lights the
// current line, asks its list to keep that line in view, and seeks to a
// clicked line. A new track means a new companion. Lives on the main thread.
class MacAlbumLyricsCompanionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The album inspector makes its companions.")
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool autoFollow READ autoFollow WRITE setAutoFollow NOTIFY autoFollowChanged)
    Q_PROPERTY(velmo::LyricLinesModel *lines READ lines CONSTANT)
    Q_PROPERTY(int currentLineIndex READ currentLineIndexOrNone NOTIFY currentLineIndexChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY stateChanged)
    Q_PROPERTY(QString footerSymbol READ footerSymbol NOTIFY stateChanged)
    Q_PROPERTY(QString noLyricsMessage READ noLyricsMessage NOTIFY onlineChanged)
    Q_PROPERTY(bool offersOnlineFeatures READ offersOnlineFeatures NOTIFY onlineChanged)

public:
    enum class State { Loading, Instrumental, Lines, NoLyrics };
    Q_ENUM(State)

    static constexpr double kLeadSeconds = 0.25;
    // After a lookup, the list is brought to the current line this late.
    static constexpr int kScrollAfterLookupMs = 100;

    // `services` needs the player, the online switch and the lyrics service.
    MacAlbumLyricsCompanionModel(MacTrack track, CompanionServices services, QObject *parent = nullptr);

    const MacTrack &track() const { return m_track; }
    State state() const;
    bool autoFollow() const { return m_autoFollow; }
    void setAutoFollow(bool autoFollow);
    LyricLinesModel *lines() { return &m_lines; }
    const std::optional<Lyrics> &lyrics() const { return m_lyrics; }
    std::optional<int> currentLineIndex() const { return m_current; }
    int currentLineIndexOrNone() const { return m_current.value_or(-1); }
    QString footerText() const;
    QString footerSymbol() const;
    QString noLyricsMessage() const;
    bool offersOnlineFeatures() const;
    // "libraryID|true" or "libraryID|false": a lookup per key.
    QString loadKey() const;

    // Starts the first lookup; the view calls it once it shows.
    Q_INVOKABLE void start();
    // A click on a row: synced lyrics seek to a timed line's time.
    Q_INVOKABLE void seek(int row);
    Q_INVOKABLE void turnOnOnlineFeatures();

Q_SIGNALS:
    void stateChanged();
    void autoFollowChanged();
    void currentLineIndexChanged();
    void onlineChanged();
    // The list shown should centre this row. Only emitted while the lines
    // show, so it never reaches a list that is gone.
    void scrollRequested(int row, bool animated);

private:
    static QCoro::Task<> lookUp(QPointer<MacAlbumLyricsCompanionModel> self, LyricsService *service, MacTrack track,
        bool online, quint64 lookup);
    void finishLookup(const std::optional<Lyrics> &lyrics);
    void startLookup();
    void updateCurrentLine();

    MacTrack m_track;
    CompanionServices m_services;
    std::optional<Lyrics> m_lyrics;
    bool m_loading = true;
    bool m_autoFollow = true;
    bool m_started = false;
    // The lookup whose answer counts: one per change of the load key, so an
    // answer for an older key (even one spelled the same) is told apart.
    quint64 m_lookup = 0;
    std::optional<int> m_current;
    LyricLinesModel m_lines;
};

} // namespace velmo
