#pragma once

#include "velmo/phonelink/transfer_model.h"
#include "velmo/phonelink/transfer_sheet_rows_model.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class MacLibrary;

// The send-to-phone sheet over the one transfer model: the receiver picker
// or the discovery line, the address and code fields with their messages,
// the send button, the rows, the progress and the footer's action. The
// model keeps the transfer; this object only shows it and passes the
// user's edits and actions on.
class MacTransferSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main window hands the send sheet its model.")
    Q_PROPERTY(TransferSheetRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(QStringList deviceNames READ deviceNames NOTIFY devicesChanged)
    Q_PROPERTY(bool showsPicker READ showsPicker NOTIFY devicesChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY devicesChanged)
    Q_PROPERTY(QString discoveryKind READ discoveryKind NOTIFY discoveryChanged)
    Q_PROPERTY(QString discoveryText READ discoveryText NOTIFY discoveryChanged)
    Q_PROPERTY(QString discoverySymbol READ discoverySymbol NOTIFY discoveryChanged)
    Q_PROPERTY(QString manualHost READ manualHost WRITE setManualHost NOTIFY fieldsChanged)
    Q_PROPERTY(QString pairingCode READ pairingCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString hostMessage READ hostMessage NOTIFY fieldsChanged)
    Q_PROPERTY(QString codeMessage READ codeMessage NOTIFY fieldsChanged)
    Q_PROPERTY(bool sendEnabled READ sendEnabled NOTIFY fieldsChanged)
    Q_PROPERTY(QString sendTitle READ sendTitle NOTIFY tracksChanged)
    Q_PROPERTY(bool showsItems READ showsItems NOTIFY itemsChanged)
    Q_PROPERTY(double progress READ progress NOTIFY itemsChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString footerAction READ footerAction NOTIFY itemsChanged)
    Q_PROPERTY(bool isUploading READ isUploading NOTIFY itemsChanged)

public:
    MacTransferSheetModel(TransferModel &model, MacLibrary &library, TransferSheetRowsModel::ArtworkKey artworkKey,
        QObject *parent = nullptr);
    // However the sheet went, the search stops.
    ~MacTransferSheetModel() override;

    // The first six characters that are decimal digits in any script, each
    // as its ASCII digit; other numerals and everything else dropped.
    static QString cleanedPairingCode(const QString &text);
    // "Send 1 Track", "Send 12 Tracks".
    static QString sendTitle(int count);
    static bool sendEnabled(int trackCount, const std::optional<QString> &hostMessage,
        const std::optional<QString> &codeMessage, bool hasSelection, const QString &manualHost);

    // The tracks to send, in order.
    void setTracks(const QList<MacTrack> &tracks);
    const QList<MacTrack> &tracks() const { return m_tracks; }

    TransferSheetRowsModel *rows() { return &m_rows; }
    QStringList deviceNames() const;
    bool showsPicker() const { return !m_model.devices().isEmpty(); }
    int selectedIndex() const;
    void setSelectedIndex(int index);
    // "progress", "found", "empty" or "failed".
    QString discoveryKind() const;
    QString discoveryText() const;
    QString discoverySymbol() const;
    QString manualHost() const { return m_model.manualHost(); }
    void setManualHost(const QString &host);
    QString pairingCode() const { return m_model.pairingCode(); }
    QString hostMessage() const { return m_model.hostValidationMessage().value_or(QString()); }
    QString codeMessage() const { return m_model.pairingCodeValidationMessage().value_or(QString()); }
    bool sendEnabled() const;
    QString sendTitle() const { return sendTitle(int(m_tracks.size())); }
    bool showsItems() const { return !m_model.items().isEmpty(); }
    double progress() const { return m_model.progress(); }
    QString status() const { return m_model.status(); }
    // "cancel", "retry" or "".
    QString footerAction() const;
    bool isUploading() const { return m_model.isUploading(); }

    // The code field's text changed: stores it cleaned.
    Q_INVOKABLE void editPairingCode(const QString &text);
    // The sheet shows: without a running send it starts empty; the search
    // starts.
    Q_INVOKABLE void appear();
    // The sheet closes: the search stops; a send goes on.
    Q_INVOKABLE void disappear();
    Q_INVOKABLE void send();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void retryUnfinished();

Q_SIGNALS:
    void devicesChanged();
    void discoveryChanged();
    void fieldsChanged();
    void tracksChanged();
    void itemsChanged();
    void statusChanged();

private:
    TransferModel &m_model;
    QList<MacTrack> m_tracks;
    TransferSheetRowsModel m_rows;
    bool m_searching = false;
};

} // namespace velmo
