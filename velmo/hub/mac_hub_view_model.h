#pragma once

#include "velmo/design/view_rows_model.h"
#include "velmo/hub/mac_hub_kinds.h"
#include "velmo/hub/reorderable_order.h"

#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace velmo {

class ArtistNewsService;
class DesktopPlayer;
class MacAIMixesViewModel;
class MacAIRadioViewModel;
class MacGroundedNewsViewModel;
class MacLibrary;
class MacRadioCoordinator;
class MacVideosViewModel;
class PlayerClock;
class UserDefaults;

// The Hub: its cards in the user's order (Apple Music's alone while the
// library has no album), their texts, and the one page opened in the grid's
// place. A page's model is made when the page opens and let go when it
// closes. The Apple Music page is the window's own: the Hub only says that
// it is the one shown.
class MacHubViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the main window")
    Q_PROPERTY(velmo::ReorderableOrder *order READ order CONSTANT)
    Q_PROPERTY(ViewRowsModel *cards READ cards CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    // The raw value of the page shown; empty: the grid.
    Q_PROPERTY(QString destination READ destinationRawValue NOTIFY destinationChanged)
    // The model of the page shown; none for the grid, for Apple Music and
    // for a page the Hub was given no way to make.
    Q_PROPERTY(QObject *page READ page NOTIFY destinationChanged)

public:
    static inline const QString kOrderKey = QStringLiteral("mac.hub.card.order");
    static inline const QString kDragHint = QStringLiteral("Drag to rearrange this Hub card");

    // Each makes its page's model with the given parent; none: that page
    // shows without a model.
    struct Pages {
        std::function<MacAIMixesViewModel *(QObject *parent)> mixes;
        std::function<MacAIRadioViewModel *(QObject *parent)> radio;
        std::function<MacVideosViewModel *(QObject *parent)> videos;
        std::function<MacGroundedNewsViewModel *(QObject *parent)> news;
    };

    struct Services {
        MacLibrary *library = nullptr;
        DesktopPlayer *player = nullptr;
        UserDefaults *defaults = nullptr;
        // The analytics page's time and the zone its days begin in.
        PlayerClock *clock = nullptr;
        QTimeZone calendar = QTimeZone::systemTimeZone();
        // The radio card's texts; none: a station is never resumable.
        MacRadioCoordinator *radio = nullptr;
        // The news card's headline; none: the card's own text.
        ArtistNewsService *news = nullptr;
        Pages pages;
        // Shows or leaves the window's own Apple Music page, before the Hub
        // announces the page it shows, so that the view finds it made.
        std::function<void(bool shown)> showAppleMusic;
    };

    // `rootRequest`: the window's request value now; only its changes count.
    // `handledAppleMusicRequest`: the last Apple Music request a Hub of this
    // window already opened the page for.
    MacHubViewModel(Services services, int rootRequest, int handledAppleMusicRequest, QObject *parent = nullptr);
    ~MacHubViewModel() override;

    ReorderableOrder *order() { return &m_order; }
    ViewRowsModel *cards() { return &m_cards; }
    QString title() const;
    QString subtitle() const;
    std::optional<MacHubDestination> destination() const { return m_destination; }
    QString destinationRawValue() const;
    QObject *page() const { return m_page; }
    int handledAppleMusicRequest() const { return m_handledAppleMusicRequest; }

    // A card's open action: its page replaces the grid.
    Q_INVOKABLE void openDestination(const QString &raw);
    void openDestination(MacHubDestination destination);
    // Every page's back action.
    Q_INVOKABLE void closeDestination();

    // A change of the window's value brings the grid back.
    void setRootRequest(int value);
    // A positive value not yet handled opens the Apple Music page.
    void setAppleMusicRootRequest(int value);

    // The shown cards' raw values, in order.
    QStringList shownCards() const;

Q_SIGNALS:
    void destinationChanged();
    void appleMusicRequestHandled(int value);

private:
    void refreshCards();
    QVariantMap card(MacHubDestination destination) const;
    QObject *makePage(MacHubDestination destination);

    Services m_services;
    ReorderableOrder m_order;
    ViewRowsModel m_cards;
    std::optional<MacHubDestination> m_destination;
    QPointer<QObject> m_page;
    int m_rootRequest = 0;
    int m_handledAppleMusicRequest = 0;
};

} // namespace velmo
