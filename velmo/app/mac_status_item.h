#pragma once

#include <QObject>

#include <memory>

#include <QPixmap>

class QMenu;
class QSystemTrayIcon;

namespace velmo {

class MacMenuCommands;
class MacWindowRegistry;

// The tray's picture of `symbol` at `size` pixels: a white glyph in a dark
// halo, readable on light and dark trays alike.
QPixmap statusItemPixmap(const QString &symbol, int size);

// The tray icon ("Velmo", the music-note symbol): activating it opens the
// mini-player panel by the icon, its menu stands in for the dock's. Needs a
// QApplication and a tray host (`isAvailable`).
class MacStatusItem : public QObject {
    Q_OBJECT

public:
    MacStatusItem(MacWindowRegistry &windows, MacMenuCommands &commands, QObject *parent = nullptr);
    ~MacStatusItem() override;

    static bool isAvailable();

private:
    MacWindowRegistry &m_windows;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

} // namespace velmo
