#pragma once

#include "velmo/browse/context_menu_actions.h"
#include "velmo/browse/context_menu_model.h"

#include <QSet>

namespace velmo {

// The one context menu of every library track row: play and queue the
// track, its favourite mark, playlists, the later subsystems' windows,
// sending and removal. Every item acts on the clicked track, except "Group
// Album Tracks…", which takes the selection when the clicked track is in it.
class TrackMenuModel : public ContextMenuModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main window makes the track menu.")

public:
    using Send = std::function<void(const MacTrack &track)>;
    using Selection = std::function<QSet<QString>()>;

    explicit TrackMenuModel(const ContextMenuServices &services, QObject *parent = nullptr);

    // The caller's send action: "Send to Velmo for iPhone" shows only with it.
    void setSend(Send send) { m_send = std::move(send); }
    // The libraryIDs selected in the list the menu opens from, read when it opens.
    void setSelection(Selection selection) { m_selection = std::move(selection); }

    void open(const MacTrack &track, const QSet<QString> &selectedIDs);
    // The library's track with that id, with the caller's selection; false,
    // and no entries, without one.
    Q_INVOKABLE bool openLibraryID(const QString &libraryID);

    // What "Group Album Tracks…" takes: the selected library tracks in
    // library order when the clicked one is selected, else the clicked one.
    static QList<MacTrack> tracksToGroup(
        const MacTrack &clicked, const QSet<QString> &selectedIDs, const QList<MacTrack> &libraryTracks);

private:
    QList<ContextMenuEntry> build(const MacTrack &track, const QSet<QString> &selectedIDs) const;

    const ContextMenuServices &m_services;
    Send m_send;
    Selection m_selection;
};

} // namespace velmo
