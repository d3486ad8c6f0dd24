#pragma once

#include "velmo/artworkmotion/artwork_motion_recipe.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmo {

class ArtworkMotionViewServices;

// One placement of an artwork that may animate: whether it plays its saved
// motion, at what time, and when it asks the preparation for one. The view
// binds the inputs; everything else is worked out here, on the main thread.
class AnimatedArtworkController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The artwork's key: the SHA-256 of its bytes in lowercase hex; empty
    // without artwork.
    Q_PROPERTY(QString artworkKey READ artworkKey WRITE setArtworkKey NOTIFY inputsChanged)
    Q_PROPERTY(bool motionAllowed READ motionAllowed WRITE setMotionAllowed NOTIFY inputsChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying WRITE setIsPlaying NOTIFY inputsChanged)
    // Shown in its window.
    Q_PROPERTY(bool isVisible READ isVisible WRITE setIsVisible NOTIFY inputsChanged)
    // Its window is visible and the application active.
    Q_PROPERTY(bool sceneActive READ sceneActive WRITE setSceneActive NOTIFY inputsChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY inputsChanged)
    // Whether the scene graph can run the motion shaders; without them the
    // artwork stays still and asks for nothing, as with Reduce Motion.
    Q_PROPERTY(bool shadersAvailable READ shadersAvailable WRITE setShadersAvailable NOTIFY inputsChanged)
    // The scene graph API of its window (GraphicsInfo.api): sets
    // `shadersAvailable`.
    Q_PROPERTY(int graphicsApi WRITE setGraphicsApi)
    Q_PROPERTY(bool showsMotion READ showsMotion NOTIFY stateChanged)
    Q_PROPERTY(bool isAnimating READ isAnimating NOTIFY stateChanged)
    Q_PROPERTY(QString canvasLabel READ canvasLabel CONSTANT)
    Q_PROPERTY(QString canvasDescription READ canvasDescription NOTIFY stateChanged)

public:
    // The largest artwork that is animated [bytes].
    static constexpr qsizetype kLargestArtwork = 33'554'432;

    // From QML: the services come from the engine when the component is
    // complete.
    explicit AnimatedArtworkController(QObject *parent = nullptr);
    // Without an engine, as tests make it.
    explicit AnimatedArtworkController(ArtworkMotionViewServices *services, QObject *parent = nullptr);
    ~AnimatedArtworkController() override;

    QString artworkKey() const { return m_artworkKey; }
    void setArtworkKey(const QString &key);
    bool motionAllowed() const { return m_motionAllowed; }
    void setMotionAllowed(bool allowed);
    bool isPlaying() const { return m_isPlaying; }
    void setIsPlaying(bool playing);
    bool isVisible() const { return m_isVisible; }
    void setIsVisible(bool visible);
    bool sceneActive() const { return m_sceneActive; }
    void setSceneActive(bool active);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);
    bool shadersAvailable() const { return m_shadersAvailable; }
    void setShadersAvailable(bool available);
    void setGraphicsApi(int api);

    // The saved, enabled recipe of the known key, where motion may play.
    std::optional<ArtworkMotionRecipe> activeRecipe() const;
    bool showsMotion() const { return activeRecipe().has_value(); }
    bool canPrepare() const;
    bool isAnimating() const;
    static QString canvasLabel() { return QStringLiteral("Animated album artwork"); }
    // "Playing" while animating, else "Paused".
    QString canvasDescription() const;

    // The key once its bytes were read; empty before.
    const QString &key() const { return m_key; }
    const QUuid &owner() const { return m_owner; }
    // The animation time now [s].
    double time() const;
    // Whether time runs: the canvas then redraws, else it draws one frame.
    bool advances() const;

    void classBegin() override { }
    void componentComplete() override;

    // Whether a scene graph of `api` runs shaders and ours load.
    static bool shadersRunOn(int api);

Q_SIGNALS:
    void inputsChanged();
    void stateChanged();
    // What the canvas draws changed (a recipe saved, a new key).
    void frameChanged();

private:
    void attach(ArtworkMotionViewServices *services);
    void startKeyTask();
    void syncPreparation();
    void updateClock(bool animating);
    double now() const;
    // Follows a change of any input or of the store.
    void reevaluate();

    QPointer<ArtworkMotionViewServices> m_services;
    QUuid m_owner = QUuid::createUuid();
    QString m_artworkKey;
    bool m_motionAllowed = false;
    bool m_isPlaying = false;
    bool m_isVisible = false;
    bool m_sceneActive = false;
    bool m_reduceMotion = false;
    bool m_shadersAvailable = false;
    bool m_complete = false;

    QString m_key;
    QByteArray m_data;
    double m_elapsed = 0;
    std::optional<double> m_started;
    quint64 m_keyTask = 0;

    bool m_wasAnimating = false;
    bool m_couldPrepare = false;
};

} // namespace velmo
