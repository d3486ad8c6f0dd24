#pragma once

#include <QObject>

namespace velmo {

class UserDefaults;

// "artist.notesEnabled" (default true), followed live: a change made by any
// view or the settings window is announced to every holder.
class ArtistNotesSetting : public QObject {
    Q_OBJECT

public:
    explicit ArtistNotesSetting(UserDefaults &defaults, QObject *parent = nullptr);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

Q_SIGNALS:
    void enabledChanged();

private:
    bool read() const;

    UserDefaults &m_defaults;
    bool m_enabled = true;
};

} // namespace velmo
