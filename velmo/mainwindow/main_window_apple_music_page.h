#pragma once

#include "velmo/applemusic/mac_apple_music_view.h"

#include <QObject>
#include <QPointer>

namespace velmo {

class MainWindowModel;

// The Apple Music page in the Hub's place: made anew when the Hub opens it
// (its card, or a search in the Apple Music scope), bound to the window's
// Apple Music search text and source, and left on its back action, when the
// Hub goes back to its grid or when another section shows. A page left stays
// until the next one replaces it, so that the view going never reads none.
class MainWindowAppleMusicPage : public QObject {
    Q_OBJECT

public:
    explicit MainWindowAppleMusicPage(MainWindowModel &model, QObject *parent = nullptr);

    // The page shown, or the last one left; none before the first.
    MacAppleMusicView *page() const { return m_page; }
    bool isShown() const { return m_shown; }
    // The artist pictures of the pages made from now on.
    void setPortraits(QObject *portraits) { m_portraits = portraits; }
    void open();
    void close();

Q_SIGNALS:
    void pageChanged();

private:
    MainWindowModel &m_model;
    QObject *m_portraits = nullptr;
    QPointer<MacAppleMusicView> m_page;
    bool m_shown = false;
};

} // namespace velmo
