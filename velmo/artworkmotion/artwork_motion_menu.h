#pragma once

#include "velmo/library/artwork_data.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace velmo {

class ArtworkMotionPreparation;
class ArtworkMotionStore;
class Theme;

// The items through which the user animates one artwork: describe the
// motion, follow or cancel its preparation, switch the saved animation on or
// off, ask for another, and read why none is available. Holds nothing of its
// own: it shows what the store and the preparation hold for the artwork.
class ArtworkMotionMenu : public QObject {
    Q_OBJECT

public:
    struct Item {
        enum class Kind { action, divider, inactiveText };
        Kind kind = Kind::action;
        // The accessible id; empty for items without one.
        QString identifier;
        QString title;
        QString symbol;
        bool enabled = true;
        std::function<void()> trigger;
    };
    // What the items ask of their host.
    struct Hooks {
        // Opens the description sheet for these bytes.
        std::function<void(const QByteArray &artwork)> customize;
        // Shows the message in the "Artwork Animation" alert.
        std::function<void(const QString &message)> showError;
    };

    // All must outlive the menu; without `theme`, Reduce Motion reads off.
    ArtworkMotionMenu(
        ArtworkMotionStore &store, ArtworkMotionPreparation &preparation, Theme *theme, QObject *parent = nullptr);

    // The artwork's key: the SHA-256 of its bytes; nothing without bytes or
    // over 32 MiB.
    static std::optional<QString> key(const ArtworkData &artwork);
    // The items for the artwork, in menu order; none without a key.
    QList<Item> items(const ArtworkData &artwork, const Hooks &hooks) const;

Q_SIGNALS:
    // The items may read otherwise now.
    void changed();

private:
    ArtworkMotionStore &m_store;
    ArtworkMotionPreparation &m_preparation;
    QPointer<Theme> m_theme;
};

} // namespace velmo
