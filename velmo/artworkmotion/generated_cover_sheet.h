#pragma once

#include "platform/cancellation.h"
#include "platform/result.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velmo {

class CoverImageGenerator;
class PlayerClock;

// The flow of a generated cover for one title: the button's request opens
// the generator dialog after a short wait, the dialog generates pictures in
// a chosen style until the user uses one or cancels, and the picture used is
// normalised and handed to the owner's save action after another short
// wait. Every failure ends in one alert message and leaves the current
// artwork as it is. Lives on the main thread; going away cancels its waits.
class GeneratedCoverSheet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The cover's owner makes its sheet.")
    Q_PROPERTY(QString buttonTitle READ buttonTitle CONSTANT)
    Q_PROPERTY(QString alertTitle READ alertTitle CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY coverChanged)
    // The button's accessibility hint.
    Q_PROPERTY(QString hint READ hint NOTIFY coverChanged)
    // The flow is wanted: from the button's request until it ends.
    Q_PROPERTY(bool presented READ presented NOTIFY presentedChanged)
    // The generator dialog is shown.
    Q_PROPERTY(bool systemPresented READ systemPresented NOTIFY systemPresentedChanged)
    Q_PROPERTY(QStringList concepts READ concepts NOTIFY conceptsChanged)
    Q_PROPERTY(QStringList styles READ styles CONSTANT)
    Q_PROPERTY(int styleIndex READ styleIndex WRITE setStyleIndex NOTIFY styleIndexChanged)
    Q_PROPERTY(bool generating READ generating NOTIFY generationChanged)
    // Why the last generation failed; empty after a success or a new start.
    Q_PROPERTY(QString generationError READ generationError NOTIFY generationChanged)
    // The picture generated last, as a data address; empty without one.
    Q_PROPERTY(QString previewSource READ previewSource NOTIFY generationChanged)
    Q_PROPERTY(bool canUse READ canUse NOTIFY generationChanged)
    // The "AI Artwork" alert's message; empty: no alert.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // A picture was used and is being normalised and saved.
    Q_PROPERTY(bool hasAcceptedData READ hasAcceptedData NOTIFY acceptedDataChanged)

public:
    // Stores the normalised JPEG; a failure is reported in the alert.
    using Save = std::function<Result<void>(const QByteArray &jpeg)>;

    // The waits before the dialog opens and before a picture is saved [s].
    static constexpr double kOpeningWait = 0.3;
    static constexpr double kSavingWait = 0.35;

    static inline const QString kAlertTitle = QStringLiteral("AI Artwork");
    static inline const QString kButtonTitle = QStringLiteral("Create AI Artwork");
    static inline const QString kUnreadableImage
        = QStringLiteral("The generated image could not be read. Your current artwork is unchanged. Please try again.");
    static inline const QString kNotSaved = QStringLiteral("The artwork could not be saved. Please try again.");

    // `generator` and `clock` must outlive the sheet.
    GeneratedCoverSheet(CoverImageGenerator &generator, PlayerClock &clock, QObject *parent = nullptr);
    ~GeneratedCoverSheet() override;

    // What the cover is for: a name, and a longer description of it.
    void setCover(const QString &title, const QString &context);
    void setSave(Save save) { m_save = std::move(save); }

    QString buttonTitle() const { return kButtonTitle; }
    QString alertTitle() const { return kAlertTitle; }
    QString title() const { return m_title; }
    QString hint() const;
    bool presented() const { return m_presented; }
    bool systemPresented() const { return m_systemPresented; }
    QStringList concepts() const { return m_concepts; }
    QStringList styles() const;
    int styleIndex() const { return m_styleIndex; }
    void setStyleIndex(int index);
    bool generating() const { return m_generating; }
    QString generationError() const { return m_generationError; }
    QString previewSource() const;
    const std::optional<QByteArray> &preview() const { return m_preview; }
    bool canUse() const { return m_preview && !m_generating; }
    QString error() const { return m_error; }
    bool hasAcceptedData() const { return m_acceptedData.has_value(); }

    // The button: asks for the flow; while it runs, nothing more.
    Q_INVOKABLE void present();
    // "Generate": a picture of the concepts in the chosen style.
    Q_INVOKABLE void generate();
    // "Use": the picture shown becomes the cover; the dialog closes.
    Q_INVOKABLE void use();
    // "Cancel" or the dialog closed: the flow ends with nothing saved.
    Q_INVOKABLE void close();
    // The alert went away.
    Q_INVOKABLE void dismissError();

Q_SIGNALS:
    void coverChanged();
    void presentedChanged();
    void systemPresentedChanged();
    void conceptsChanged();
    void styleIndexChanged();
    void generationChanged();
    void errorChanged();
    void acceptedDataChanged();

private:
    void setPresented(bool presented);
    void setSystemPresented(bool shown);
    void setError(const QString &error);
    void setAcceptedData(std::optional<QByteArray> data);

    static QCoro::Task<> open(QPointer<GeneratedCoverSheet> self, PlayerClock &clock, CancellationToken cancel);
    static QCoro::Task<> runGeneration(QPointer<GeneratedCoverSheet> self, CoverImageGenerator &generator,
        QStringList concepts, int style, CancellationToken cancel);
    static QCoro::Task<> saveAccepted(
        QPointer<GeneratedCoverSheet> self, PlayerClock &clock, QByteArray data, CancellationToken cancel);

    CoverImageGenerator &m_generator;
    PlayerClock &m_clock;
    Save m_save;
    QString m_title;
    QString m_context;
    bool m_presented = false;
    bool m_systemPresented = false;
    QStringList m_concepts;
    int m_styleIndex = 0;
    bool m_generating = false;
    QString m_generationError;
    std::optional<QByteArray> m_preview;
    QString m_previewType;
    QString m_error;
    std::optional<QByteArray> m_acceptedData;
    // Each bound to its value: a new value cancels the old task.
    CancellationSource m_opening;
    CancellationSource m_generation;
    CancellationSource m_saving;
};

} // namespace velmo
