#include "velmo/app/mac_status_item.h"

#include "velmo/app/mac_menu_commands.h"
#include "velmo/app/mac_window_registry.h"
#include "velmo/design/symbol_table.h"
#include "velmo/navigation/window_ids.h"

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

namespace velmo {

namespace {

// The symbol drawn from the bundled icon font, white and black for light and
// dark panels alike (the tray draws it over its own background).
QIcon symbolIcon(const QString &name)
{
    static const int fontId = QFontDatabase::addApplicationFont(symbolFontPath());
    Q_UNUSED(fontId);
    QIcon icon;
    const auto codePoint = symbolCodePoint(name);
    for (int size : {16, 22, 32, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        if (codePoint) {
            QPainter painter(&pixmap);
            QFont font(symbolFontFamily());
            font.setPixelSize(size);
            painter.setFont(font);
            painter.setPen(QApplication::palette().color(QPalette::WindowText));
            painter.drawText(pixmap.rect(), Qt::AlignCenter, QString(QChar(*codePoint)));
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

MacStatusItem::MacStatusItem(MacWindowRegistry &windows, MacMenuCommands &commands, QObject *parent)
    : QObject(parent),
      m_windows(windows),
      m_menu(std::make_unique<QMenu>()),
      m_icon(std::make_unique<QSystemTrayIcon>())
{
    m_menu->addAction(QStringLiteral("Show Mini Player"), this, [this] { m_windows.open(kMiniPlayerWindowID); });
    m_menu->addAction(QStringLiteral("Show Velmo"), this, [this] { m_windows.open(kMainWindowID); });
    m_menu->addSeparator();
    if (commands.checkForUpdates) {
        m_menu->addAction(QStringLiteral("Check for Updates…"), this,
            [&commands] { commands.trigger(MacMenuCommands::kCheckForUpdates); });
        m_menu->addSeparator();
    }
    m_menu->addAction(QStringLiteral("Quit Velmo"), this, [&commands] { commands.trigger(MacMenuCommands::kQuit); });
    m_icon->setIcon(symbolIcon(symbolName("music.note")));
    m_icon->setToolTip(QStringLiteral("Velmo"));
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
            return;
        // Some hosts report no geometry: then by the pointer.
        const QRect geometry = m_icon->geometry();
        m_windows.openPanel(geometry.isValid() ? QPoint(geometry.center().x(), geometry.bottom()) : QCursor::pos());
    });
    m_icon->show();
}

MacStatusItem::~MacStatusItem() = default;

bool MacStatusItem::isAvailable()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) && QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace velmo
