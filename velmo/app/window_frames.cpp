/*
 * Chooses an opening frame for a window from a saved frame, a nearby window and the available
 * screens, and keeps that saved frame up to date. The placement is plain geometry on rectangles;
 * only the keeper touches the window and the settings. On construction it reads the settings,
 * places the window, maximises it if needed, and only then listens for changes, each of which
 * leads to the same store step.
 */
#include "velmo/app/window_frames.h"

#include "platform/user_defaults.h"

#include <QGuiApplication>
#include <QScreen>

namespace velmo {

namespace {

const QString kX = QStringLiteral("x");
const QString kY = QStringLiteral("y");
const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");
const QString kMaximized = QStringLiteral("maximized");

qint64 area(const QRect &rect)
{
    // An empty intersection is not valid and counts as 0. One side is widened first so that the
    // product is computed in 64 bits.
    return rect.isValid() ? qint64(rect.width()) * rect.height() : 0;
}

// The screen holding most of `frame`; none when no screen holds half of it.
std::optional<QRect> screenHolding(const QRect &frame, const QList<QRect> &screens)
{
    std::optional<QRect> best;
    qint64 bestArea = 0;
    for (const QRect &screen : screens) {
        const qint64 shared = area(screen.intersected(frame));
        // Strictly greater, so of two screens sharing equal parts the first in the list wins, and
        // a screen sharing nothing is never chosen.
        if (shared > bestArea) {
            bestArea = shared;
            best = screen;
        }
    }
    // Exactly half is enough: a 1000 by 800 frame covers 800000, so a shared 400000 passes and
    // 399999 does not.
    if (!best || bestArea * 2 < area(frame))
        return std::nullopt;
    return best;
}

QRect fitted(QRect frame, const QRect &screen)
{
    // The size is cut first, so that the upper bounds below cannot fall under the lower ones.
    // QRect's right edge is left + width - 1, hence the + 1: on a screen from 0 to 1919 a frame
    // 800 wide may start at 1120 at most.
    frame.setSize(frame.size().boundedTo(screen.size()));
    frame.moveLeft(qBound(screen.left(), frame.left(), screen.right() - frame.width() + 1));
    frame.moveTop(qBound(screen.top(), frame.top(), screen.bottom() - frame.height() + 1));
    return frame;
}

QList<QRect> availableScreens()
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    return screens;
}

} // namespace

QRect placedFrame(
    QSize size, const std::optional<QRect> &saved, const std::optional<QRect> &near, const QList<QRect> &screens)
{
    // With no screen to measure against, a saved frame is taken as it is, without a check or a
    // cut.
    if (screens.isEmpty())
        return saved.value_or(QRect(QPoint(0, 0), size));
    if (saved && saved->isValid()) {
        if (const std::optional<QRect> screen = screenHolding(*saved, screens))
            return fitted(*saved, *screen);
    }
    QRect frame(QPoint(0, 0), size);
    const std::optional<QRect> nearScreen = near ? screenHolding(*near, screens) : std::nullopt;
    if (near && nearScreen) {
        frame.moveCenter(near->center());
        return fitted(frame, *nearScreen);
    }
    frame.moveCenter(screens.first().center());
    return fitted(frame, screens.first());
}

WindowFrameKeeper::WindowFrameKeeper(
    QWindow &window, UserDefaults &defaults, QString key, QWindow *near, QObject *parent)
    : QObject(parent), m_window(&window), m_defaults(defaults), m_key(std::move(key))
{
    // A hidden neighbour, or the window itself, gives nothing to centre on, so placement falls
    // back to the first screen.
    const std::optional<QRect> nearFrame
        = near && near != &window && near->isVisible() ? std::optional(near->frameGeometry()) : std::nullopt;
    window.setGeometry(placedFrame(window.size(), storedFrame(defaults, m_key), nearFrame, availableScreens()));
    const std::optional<QVariantMap> stored = defaults.dictionaryValue(m_key);
    // Set after the geometry, so the window has its normal frame to return to when it leaves the
    // maximised state.
    if (stored && stored->value(kMaximized).toBool())
        window.setWindowStates(Qt::WindowMaximized);
    // Connected last, so that the restoring above does not write to the settings.
    for (auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        connect(&window, signal, this, &WindowFrameKeeper::store);
    connect(&window, &QWindow::windowStateChanged, this, &WindowFrameKeeper::store);
}

std::optional<QRect> WindowFrameKeeper::storedFrame(const UserDefaults &defaults, const QString &key)
{
    const std::optional<QVariantMap> stored = defaults.dictionaryValue(key);
    if (!stored)
        return std::nullopt;
    const QRect frame(stored->value(kX).toInt(), stored->value(kY).toInt(), stored->value(kWidth).toInt(),
        stored->value(kHeight).toInt());
    // Missing keys read as 0, and a frame without width or height is not valid, so an incomplete
    // entry counts as none.
    return frame.isValid() ? std::optional(frame) : std::nullopt;
}

void WindowFrameKeeper::store()
{
    if (!m_window || !m_window->isVisible())
        return;
    // Starts from what is stored, so that the last normal frame stays in place while only the
    // maximised flag changes.
    QVariantMap stored = m_defaults.dictionaryValue(m_key).value_or(QVariantMap());
    const Qt::WindowStates states = m_window->windowStates();
    if (states & Qt::WindowFullScreen)
        return;
    stored.insert(kMaximized, bool(states & Qt::WindowMaximized));
    if (!(states & Qt::WindowMaximized)) {
        const QRect frame = m_window->geometry();
        stored.insert(kX, qint64(frame.x()));
        stored.insert(kY, qint64(frame.y()));
        stored.insert(kWidth, qint64(frame.width()));
        stored.insert(kHeight, qint64(frame.height()));
    }
    // Moving and resizing raise a separate signal for each coordinate; a repeat with equal values
    // writes nothing.
    if (m_defaults.dictionaryValue(m_key) != stored)
        m_defaults.set(m_key, stored);
}

} // namespace velmo
