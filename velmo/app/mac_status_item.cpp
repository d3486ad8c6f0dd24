/*
 * Draws a symbol as a tray icon and connects it to the application's windows and commands.
 * Activating the icon opens the mini-player panel near it; the context menu opens windows through
 * the registry and sends the update check and quitting through MacMenuCommands::trigger, so they
 * obey the same enabling as the menu bar. Both referenced objects must outlive the item.
 */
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
#include <QPainterPath>
#include <QSystemTrayIcon>

namespace velmo {

QPixmap statusItemPixmap(const QString &symbol, int size)
{
    // The static loads the font once per process, before the first QFont below asks for its
    // family.
    static const int fontId = QFontDatabase::addApplicationFont(symbolFontPath());
    Q_UNUSED(fontId);
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    const auto codePoint = symbolCodePoint(symbol);
    // An unknown symbol gives a fully transparent pixmap of the requested size, not a null one.
    if (!codePoint)
        return pixmap;
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(symbolFontFamily());
    // A little smaller than the square, so that the halo fits.
    font.setPixelSize(qMax(8, size - 2 * qMax(1, size / 16)));
    QPainterPath glyph;
    glyph.addText(0, 0, font, QString(QChar(*codePoint)));
    // Centring uses the outline's own bounds, since the font's advance and baseline would leave
    // the glyph off centre.
    const QRectF bounds = glyph.boundingRect();
    glyph.translate(QRectF(pixmap.rect()).center() - bounds.center());
    // Trays draw their own background, light or dark, and an XEmbed tray
    // gives no hint which: a light glyph inside a dark halo shows on both.
    const qreal halo = qMax(1.0, size / 11.0);
    // A stroke straddles the outline, so its width is twice the halo: at size 22 the halo is 2,
    // the pen 4 wide, and 2 pixels show outside. The white fill comes afterwards and covers the
    // inner half.
    painter.setPen(QPen(QColor(0, 0, 0, 190), 2 * halo, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(glyph);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255));
    painter.drawPath(glyph);
    return pixmap;
}

namespace {

QIcon symbolIcon(const QString &name)
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 64})
        icon.addPixmap(statusItemPixmap(name, size));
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
    // Read once, at construction: a callback set later adds no entry to this menu.
    if (commands.checkForUpdates) {
        m_menu->addAction(QStringLiteral("Check for Updates…"), this,
            [&commands] { commands.trigger(MacMenuCommands::kCheckForUpdates); });
        m_menu->addSeparator();
    }
    m_menu->addAction(QStringLiteral("Quit Velmo"), this, [&commands] { commands.trigger(MacMenuCommands::kQuit); });
    m_icon->setIcon(symbolIcon(symbolName("music.note")));
    m_icon->setToolTip(QStringLiteral("Velmo"));
    // The tray icon does not take ownership of the menu. m_menu is declared before m_icon, so the
    // icon is destroyed first and never points at a deleted menu.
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

// Defined here, where QMenu and QSystemTrayIcon are complete types; the header only declares them,
// and unique_ptr cannot delete an incomplete type.
MacStatusItem::~MacStatusItem() = default;

bool MacStatusItem::isAvailable()
{
    // Tray icons and menus need a QApplication, not just a QGuiApplication. The cast fails without
    // one, and the tray is then not queried.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) && QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace velmo
