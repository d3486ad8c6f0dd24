#pragma once

#include "velmo/phonelink/receiver_activities_model.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velmo {

class MacTransferReceiver;

// The receive sheet over the receiver: the status and its symbol, the
// address and code lines, the copy, start and stop actions, the totals, the
// batch line and bar, and the rows. Closing the sheet leaves the receiver
// as it is.
class MacTransferReceiverViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window hands the receive sheet its model.")
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY receiverChanged)
    Q_PROPERTY(QString statusSymbol READ statusSymbol NOTIFY receiverChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY receiverChanged)
    Q_PROPERTY(bool showsAddress READ showsAddress NOTIFY receiverChanged)
    Q_PROPERTY(QString addressLine READ addressLine NOTIFY receiverChanged)
    Q_PROPERTY(bool showsCode READ showsCode NOTIFY receiverChanged)
    Q_PROPERTY(QString codeLine READ codeLine NOTIFY receiverChanged)
    Q_PROPERTY(QString serverError READ serverError NOTIFY receiverChanged)
    Q_PROPERTY(QString importedText READ importedText NOTIFY receiverChanged)
    Q_PROPERTY(QString duplicatesText READ duplicatesText NOTIFY receiverChanged)
    Q_PROPERTY(QString failedText READ failedText NOTIFY receiverChanged)
    Q_PROPERTY(bool showsBatch READ showsBatch NOTIFY receiverChanged)
    Q_PROPERTY(QString batchText READ batchText NOTIFY receiverChanged)
    Q_PROPERTY(double batchProgress READ batchProgress NOTIFY receiverChanged)
    Q_PROPERTY(bool hasActivities READ hasActivities NOTIFY receiverChanged)
    Q_PROPERTY(ReceiverActivitiesModel *activities READ activities CONSTANT)
    Q_PROPERTY(bool offersImport READ offersImport CONSTANT)

public:
    static inline const QString kTitle = QStringLiteral("Receive on this computer");

    // `importFiles` is the "Choose Files…" row's action; none: no row.
    explicit MacTransferReceiverViewModel(
        MacTransferReceiver &receiver, std::function<void()> importFiles = {}, QObject *parent = nullptr);

    // "3 of 5 tracks processed".
    static QString batchLine(int completed, int total);
    // Completed over total within 0 … 1; 0 below a total of 1.
    static double clampedProgress(int completed, int total);

    bool isRunning() const;
    QString statusSymbol() const;
    QString statusText() const;
    bool showsAddress() const;
    QString addressLine() const;
    bool showsCode() const;
    QString codeLine() const;
    QString serverError() const;
    QString importedText() const;
    QString duplicatesText() const;
    QString failedText() const;
    bool showsBatch() const;
    QString batchText() const;
    double batchProgress() const;
    bool hasActivities() const;
    ReceiverActivitiesModel *activities() { return &m_activities; }
    bool offersImport() const { return bool(m_importFiles); }

    Q_INVOKABLE void startReceiver();
    Q_INVOKABLE void stopReceiver();
    // "http://" and the address on the clipboard; nothing without one.
    Q_INVOKABLE void copyAddress();
    Q_INVOKABLE void copyCode();
    Q_INVOKABLE void importFiles();

Q_SIGNALS:
    void receiverChanged();

private:
    MacTransferReceiver &m_receiver;
    std::function<void()> m_importFiles;
    ReceiverActivitiesModel m_activities;
};

} // namespace velmo
