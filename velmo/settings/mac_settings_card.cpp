/*
 * Gives each settings card its stored name, title and symbol, and keeps the order in which the
 * cards are arranged. An order is saved as comma-separated raw names and accepted back only if it
 * is complete and free of repeats; otherwise the reader gets nothing and can use the default
 * order. Moving a card works on a copy of the list and hands back the new order.
 */
#include "velmo/settings/mac_settings_card.h"

#include "velmo/design/symbol_table.h"
#include "velmo/navigation/raw_values.h"

#include <QSet>

namespace velmo {

// These names are written into saved orders, so renaming one makes earlier saved orders
// unreadable. They must be distinct and free of commas, the separator used by
// storedSettingsCardOrder().
QString rawValue(MacSettingsCard card)
{
    switch (card) {
    case MacSettingsCard::addMusic:
        return QStringLiteral("addMusic");
    case MacSettingsCard::online:
        return QStringLiteral("online");
    case MacSettingsCard::lastFM:
        return QStringLiteral("lastFM");
    case MacSettingsCard::intelligence:
        return QStringLiteral("intelligence");
    case MacSettingsCard::playback:
        return QStringLiteral("playback");
    case MacSettingsCard::appleMusic:
        return QStringLiteral("appleMusic");
    case MacSettingsCard::library:
        return QStringLiteral("library");
    case MacSettingsCard::safety:
        return QStringLiteral("safety");
    case MacSettingsCard::appearance:
        return QStringLiteral("appearance");
    case MacSettingsCard::about:
        return QStringLiteral("about");
    case MacSettingsCard::related:
        return QStringLiteral("related");
    }
    // Reached only for a value outside the listed cases. Without a default label in the switch,
    // compilers can warn when a new card is not handled.
    return {};
}

std::optional<MacSettingsCard> settingsCardFromRawValue(const QString &text)
{
    return caseFromRawValue(text, kAllSettingsCards);
}

// The playback card has an empty title and, in settingsCardSymbol(), an empty symbol, so callers
// must cope with both. The maker's name is used only for the related card.
QString settingsCardTitle(MacSettingsCard card, const QString &makerName)
{
    switch (card) {
    case MacSettingsCard::addMusic:
        return QStringLiteral("Add Music");
    case MacSettingsCard::online:
        return QStringLiteral("Online Features");
    case MacSettingsCard::lastFM:
        return QStringLiteral("Last.fm");
    case MacSettingsCard::intelligence:
        return QStringLiteral("On-device Audio Intelligence");
    case MacSettingsCard::playback:
        return {};
    case MacSettingsCard::appleMusic:
        return QStringLiteral("Apple Music Playback");
    case MacSettingsCard::library:
        return QStringLiteral("Library Enhancements");
    case MacSettingsCard::safety:
        return QStringLiteral("Library Safety");
    case MacSettingsCard::appearance:
        return QStringLiteral("Appearance");
    case MacSettingsCard::about:
        return QStringLiteral("About");
    case MacSettingsCard::related:
        return QStringLiteral("Also from ") + makerName;
    }
    return {};
}

QString settingsCardSymbol(MacSettingsCard card)
{
    switch (card) {
    case MacSettingsCard::addMusic:
        return symbolName("square.and.arrow.down");
    case MacSettingsCard::online:
        return symbolName("wifi");
    case MacSettingsCard::lastFM:
        return symbolName("dot.radiowaves.left.and.right");
    case MacSettingsCard::intelligence:
        return symbolName("waveform.badge.magnifyingglass");
    case MacSettingsCard::playback:
        return {};
    case MacSettingsCard::appleMusic:
        return symbolName("music.note");
    case MacSettingsCard::library:
        return symbolName("photo.on.rectangle.angled");
    case MacSettingsCard::safety:
        return symbolName("externaldrive.badge.timemachine");
    case MacSettingsCard::appearance:
        return symbolName("paintpalette");
    case MacSettingsCard::about:
        return symbolName("info.circle");
    case MacSettingsCard::related:
        return symbolName("square.grid.2x2");
    }
    return {};
}

QList<MacSettingsCard> defaultSettingsCardOrder()
{
    return QList<MacSettingsCard>(kAllSettingsCards.begin(), kAllSettingsCards.end());
}

// Names that match no card are skipped while reading and then show up as a missing card in the
// count below, so an order holding an unknown name in place of a card is refused as a whole.
std::optional<QList<MacSettingsCard>> restoredSettingsCardOrder(const QString &stored)
{
    QList<MacSettingsCard> order;
    // Empty pieces are skipped, so a doubled or trailing comma does no harm.
    for (const QString &piece : stored.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (const std::optional<MacSettingsCard> card = settingsCardFromRawValue(piece))
            order.append(*card);
    }
    // The count alone would miss a repeat: with one card listed twice and another left out, the
    // length is right but the set is one smaller. Passing both tests means each card occurs
    // exactly once.
    const QSet<MacSettingsCard> distinct(order.begin(), order.end());
    if (order.size() != qsizetype(kAllSettingsCards.size()) || distinct.size() != order.size())
        return std::nullopt;
    return order;
}

QString storedSettingsCardOrder(const QList<MacSettingsCard> &order)
{
    QStringList names;
    for (MacSettingsCard card : order)
        names << rawValue(card);
    return names.join(QLatin1Char(','));
}

// The dragged card takes the destination's position and the cards between shift by one. From A, B,
// C, D, dragging A onto C gives B, C, A, D, while dragging D onto B gives A, D, B, C.
QList<MacSettingsCard> movingSettingsCard(
    QList<MacSettingsCard> order, MacSettingsCard dragged, MacSettingsCard destination)
{
    if (dragged == destination)
        return order;
    const qsizetype from = order.indexOf(dragged);
    const qsizetype to = order.indexOf(destination);
    // indexOf() gives -1 for a card that is not in the list, and QList::move() needs valid
    // positions, so the order comes back unchanged.
    if (from < 0 || to < 0)
        return order;
    order.move(from, to);
    return order;
}

} // namespace velmo
