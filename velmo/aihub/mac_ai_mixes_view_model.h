#pragma once

#include "platform/cancellation.h"
#include "velmo/ai/ai_service.h"
#include "velmo/ai/mix_refinement.h"
#include "velmo/aihub/mac_ai_gate_model.h"
#include "velmo/artworkmotion/generated_cover_sheet.h"
#include "velmo/design/view_rows_model.h"
#include "velmo/library/mix_adventure.h"
#include "velmo/library/playlist.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velmo {

class CoverImageGenerator;
class DesktopPlayer;
class MacArtworkImageCache;
class MusicLibrary;
class PlayerClock;

// The AI mixes screen: the composer and its six suggestions, one operation
// slot shared by a new mix, a refinement and the Refresh of a saved mix,
// the result with its cover, saving and track table, and the saved AI
// mixes. Built afresh each time the screen opens; going away cancels the
// running operation, whose late outcome is then dropped.
class MacAIMixesViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The screen's opener makes its model.")
    Q_PROPERTY(QString headerTitle READ headerTitle CONSTANT)
    Q_PROPERTY(QString headerSubtitle READ headerSubtitle CONSTANT)
    Q_PROPERTY(velmo::MacAIGateModel *gate READ gate CONSTANT)
    Q_PROPERTY(bool isIntentResult READ isIntentResult CONSTANT)
    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY changed)
    Q_PROPERTY(int adventure READ adventureIndex WRITE setAdventureIndex NOTIFY changed)
    Q_PROPERTY(QStringList adventureTitles READ adventureTitles CONSTANT)
    Q_PROPERTY(int targetCount READ targetCount WRITE setTargetCount NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)
    Q_PROPERTY(bool working READ working NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(bool errorShown READ errorShown NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(velmo::ViewRowsModel *suggestions READ suggestions CONSTANT)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(QString resultTitle READ resultTitle NOTIFY changed)
    Q_PROPERTY(QString resultVibe READ resultVibe NOTIFY changed)
    Q_PROPERTY(QString sharedDataSummary READ sharedDataSummary NOTIFY changed)
    // The image key of the result's cover: the created one, else the
    // library's; empty draws the placeholder.
    Q_PROPERTY(QString coverKey READ coverKey NOTIFY changed)
    // The blurred library artwork behind the result; empty without one.
    Q_PROPERTY(QString backdropSource READ backdropSource NOTIFY changed)
    Q_PROPERTY(bool hasCustomArtwork READ hasCustomArtwork NOTIFY changed)
    Q_PROPERTY(velmo::GeneratedCoverSheet *coverSheet READ coverSheet CONSTANT)
    Q_PROPERTY(bool saved READ saved NOTIFY changed)
    Q_PROPERTY(QString saveTitle READ saveTitle NOTIFY changed)
    Q_PROPERTY(QString saveSymbol READ saveSymbol NOTIFY changed)
    // number, title, artist, reason, length, divider, lessTitle.
    Q_PROPERTY(velmo::ViewRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool canShorten READ canShorten NOTIFY changed)
    // id, name, subtitle, artworkKey, hasArtwork.
    Q_PROPERTY(velmo::ViewRowsModel *savedMixes READ savedMixes CONSTANT)
    Q_PROPERTY(velmo::GeneratedCoverSheet *savedCoverSheet READ savedCoverSheet CONSTANT)

public:
    using Curation = AIService::Curation;
    using Curate = std::function<QCoro::Task<AIResult<Curation>>(QString, qint64, MixAdventure, CancellationToken)>;
    using Refine = std::function<QCoro::Task<AIResult<Curation>>(Curation, MixRefinement, CancellationToken)>;
    using Regenerate = std::function<QCoro::Task<AIResult<Curation>>(Playlist, CancellationToken)>;

    // What the screen asks of the AI service; `of` the real one.
    struct Operations {
        Curate curate;
        Refine refine;
        Regenerate regenerate;
        static Operations of(AIService &ai);
    };

    struct Services {
        // Its phase; the operations too unless given.
        AIService &ai;
        MusicLibrary &intelligenceLibrary;
        DesktopPlayer &player;
        MacArtworkImageCache &artworkCache;
        MacAIGateModel &gate;
        CoverImageGenerator &coverGenerator;
        PlayerClock &clock;
        std::optional<Operations> operations = std::nullopt;
    };

    static constexpr int kMinimumCount = 10;
    static constexpr int kMaximumCount = 50;
    static constexpr int kCountStep = 5;
    // Radius 28 over a card about 1200 wide, on a reduced copy.
    static constexpr int kBackdropEdge = 256;
    static constexpr double kBackdropSigma = 6;

    // With a curation the screen shows that finished mix alone.
    MacAIMixesViewModel(Services services, std::optional<Curation> curation = std::nullopt, QObject *parent = nullptr);
    ~MacAIMixesViewModel() override;

    static const QList<AIService::MixSuggestion> &suggestionTable();
    static QString progressText(AIService::Phase phase);
    // "AI MIX · N SONGS".
    static QString caption(qsizetype count);
    // "%d:%02d".
    static QString lengthText(qint64 seconds);
    // The targets of "5 songs shorter" and "5 songs longer" for n tracks.
    static qint64 shorterTarget(qsizetype count);
    static qint64 longerTarget(qsizetype count);
    // Shorter never makes a mix longer.
    static bool canShorten(qsizetype count);
    static QString assetPath(const QString &artworkName);

    QString headerTitle() const { return QStringLiteral("AI Mixes"); }
    QString headerSubtitle() const
    {
        return AIService::kProviderName + QStringLiteral(" curates; Velmo verifies every result against music you own");
    }
    MacAIGateModel *gate() const { return &m_services.gate; }
    bool isIntentResult() const { return m_isIntentResult; }

    QString prompt() const { return m_prompt; }
    void setPrompt(const QString &prompt);
    MixAdventure adventure() const { return m_adventure; }
    int adventureIndex() const { return int(m_adventure); }
    void setAdventureIndex(int index);
    QStringList adventureTitles() const;
    int targetCount() const { return m_targetCount; }
    // Clamped to 10–50 and to a step of 5.
    void setTargetCount(int count);
    QString countText() const;
    bool canCreate() const;
    bool working() const { return m_working; }
    QString progressText() const;
    bool errorShown() const { return m_errorText.has_value(); }
    QString errorText() const { return m_errorText.value_or(QString()); }
    ViewRowsModel *suggestions() const { return m_suggestions; }

    const std::optional<Curation> &curation() const { return m_curation; }
    bool hasResult() const { return m_curation.has_value(); }
    QString caption() const;
    QString resultTitle() const;
    QString resultVibe() const;
    QString sharedDataSummary() const;
    QString coverKey() const { return m_coverKey; }
    QString backdropSource() const { return m_backdropSource; }
    const std::optional<QByteArray> &customArtwork() const { return m_customArtwork; }
    bool hasCustomArtwork() const { return m_customArtwork.has_value(); }
    GeneratedCoverSheet *coverSheet() const { return m_coverSheet; }
    bool saved() const { return m_saved; }
    const std::optional<QUuid> &savedPlaylistID() const { return m_savedPlaylistID; }
    QString saveTitle() const;
    QString saveSymbol() const;
    ViewRowsModel *rows() const { return m_rows; }
    bool canShorten() const;
    ViewRowsModel *savedMixes() const { return m_savedMixes; }
    const QList<Playlist> &savedPlaylists() const { return m_savedPlaylists; }
    GeneratedCoverSheet *savedCoverSheet() const { return m_savedCoverSheet; }

    // The first library artwork of the tracks, in their order.
    std::optional<ArtworkData> firstLibraryArtwork(const QList<Track> &tracks) const;
    std::optional<QByteArray> libraryArtwork(const QList<Track> &tracks) const;

    Q_INVOKABLE void createMix();
    Q_INVOKABLE void useSuggestion(int row);
    // Plays the result, or its tracks from `row` on.
    Q_INVOKABLE void play();
    Q_INVOKABLE void playRow(int row);
    Q_INVOKABLE void save();
    void saveToLibrary(const Curation &curation);
    void setCustomArtwork(const QByteArray &data);
    Q_INVOKABLE void removeCustomArtwork();
    // The result's cover button.
    Q_INVOKABLE void createCover();
    void refine(const MixRefinement &refinement);
    Q_INVOKABLE void refineShorter();
    Q_INVOKABLE void refineLonger();
    Q_INVOKABLE void refineAdventure(int index);
    Q_INVOKABLE void replaceTrack(int row);
    Q_INVOKABLE void moreLikeTrack(int row);
    Q_INVOKABLE void lessArtist(int row);
    // The saved mixes' cards.
    Q_INVOKABLE void playSaved(int row);
    void refresh(const Playlist &playlist);
    Q_INVOKABLE void refreshSaved(int row);
    Q_INVOKABLE void createSavedCover(int row);
    Q_INVOKABLE void removeSavedArtwork(int row);
    // The screen went: the running operation is cancelled.
    Q_INVOKABLE void disappear();

Q_SIGNALS:
    void changed();

private:
    // What an operation's outcome does to the screen.
    using Finish = std::function<void(MacAIMixesViewModel &, Curation)>;

    void start(std::function<QCoro::Task<AIResult<Curation>>(CancellationToken)> operation, Finish finish);
    static QCoro::Task<> run(QPointer<MacAIMixesViewModel> self, QCoro::Task<AIResult<Curation>> running,
        CancellationToken cancel, Finish finish);
    void showCuration(Curation curation);
    void rebuildRows();
    void rebuildSavedMixes();
    std::optional<Track> trackAt(int row) const;
    std::optional<Playlist> savedAt(int row) const;
    QString imageKey(const std::optional<QByteArray> &bytes) const;
    // The cover's and the backdrop's keys, kept so that redrawing reads no
    // artwork.
    void refreshArtwork();

    Services m_services;
    Operations m_operations;
    bool m_isIntentResult = false;
    QString m_prompt;
    MixAdventure m_adventure = MixAdventure::balanced;
    int m_targetCount = 20;
    bool m_working = false;
    std::optional<Curation> m_curation;
    std::optional<QString> m_errorText;
    bool m_saved = false;
    std::optional<QByteArray> m_customArtwork;
    std::optional<QUuid> m_savedPlaylistID;
    // The operation slot's task.
    std::optional<CancellationSource> m_operation;
    ViewRowsModel *m_suggestions;
    ViewRowsModel *m_rows;
    ViewRowsModel *m_savedMixes;
    QList<Playlist> m_savedPlaylists;
    GeneratedCoverSheet *m_coverSheet;
    GeneratedCoverSheet *m_savedCoverSheet;
    QString m_coverKey;
    QString m_backdropSource;
};

} // namespace velmo
