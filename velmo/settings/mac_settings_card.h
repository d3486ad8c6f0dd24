#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace velmo {

// The cards of the settings window; the declaration order is the default
// order. Each is stored by its case name.
enum class MacSettingsCard {
    addMusic,
    online,
    lastFM,
    intelligence,
    playback,
    appleMusic,
    library,
    safety,
    appearance,
    about,
    related,
};

inline constexpr std::array<MacSettingsCard, 11> kAllSettingsCards {MacSettingsCard::addMusic, MacSettingsCard::online,
    MacSettingsCard::lastFM, MacSettingsCard::intelligence, MacSettingsCard::playback, MacSettingsCard::appleMusic,
    MacSettingsCard::library, MacSettingsCard::safety, MacSettingsCard::appearance, MacSettingsCard::about,
    MacSettingsCard::related};

QString rawValue(MacSettingsCard card);
// The card of exactly that case name (case-sensitive, untrimmed); nothing
// for any other text.
std::optional<MacSettingsCard> settingsCardFromRawValue(const QString &text);
// The card's title; the playback card's panels carry their own. The related
// card's title ends with the maker's name.
QString settingsCardTitle(MacSettingsCard card, const QString &makerName = {});
QString settingsCardSymbol(MacSettingsCard card);

// Every card in declaration order.
QList<MacSettingsCard> defaultSettingsCardOrder();
// The stored order's cards when its names, read exactly and without empty
// pieces or unknown names, hold every card once; otherwise nothing.
std::optional<QList<MacSettingsCard>> restoredSettingsCardOrder(const QString &stored);
// The raw values joined by commas.
QString storedSettingsCardOrder(const QList<MacSettingsCard> &order);
// `dragged` takes `destination`'s place; the cards between shift towards the
// dragged card's old place. Unchanged for the card itself or a card missing.
QList<MacSettingsCard> movingSettingsCard(
    QList<MacSettingsCard> order, MacSettingsCard dragged, MacSettingsCard destination);

} // namespace velmo
