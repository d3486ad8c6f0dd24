/*
 * Builds the animation items for one artwork from what the store, the preparation and the theme
 * hold at that moment. Each call to items() makes a new list, whose triggers carry copies of what
 * they need and act later through the preparation or the host's hooks. A change in any of the
 * three emits changed(), upon which the host should ask for the items again, as a list already
 * handed out does not follow.
 */
#include "velmo/artworkmotion/artwork_motion_menu.h"

#include "velmo/artworkmotion/artwork_motion_planner.h"
#include "velmo/artworkmotion/artwork_motion_preparation.h"
#include "velmo/artworkmotion/artwork_motion_store.h"
#include "velmo/design/theme.h"

namespace velmo {

ArtworkMotionMenu::ArtworkMotionMenu(
    ArtworkMotionStore &store, ArtworkMotionPreparation &preparation, Theme *theme, QObject *parent)
    : QObject(parent), m_store(store), m_preparation(preparation), m_theme(theme)
{
    // Signals are passed straight on and do not say which artwork they concern.
    connect(&store, &ArtworkMotionStore::entriesChanged, this, &ArtworkMotionMenu::changed);
    connect(&preparation, &ArtworkMotionPreparation::runningChanged, this, &ArtworkMotionMenu::changed);
    connect(&preparation, &ArtworkMotionPreparation::errorsChanged, this, &ArtworkMotionMenu::changed);
    if (theme)
        connect(theme, &Theme::reduceMotionChanged, this, &ArtworkMotionMenu::changed);
}

std::optional<QString> ArtworkMotionMenu::key(const ArtworkData &artwork)
{
    const qsizetype size = artwork.size();
    // The size is checked first, so that empty or oversized artwork is never hashed. Exactly the
    // maximum still passes.
    if (size == 0 || size > ArtworkMotionPlanner::kMaxArtworkBytes)
        return std::nullopt;
    return artwork.sha256();
}

QList<ArtworkMotionMenu::Item> ArtworkMotionMenu::items(const ArtworkData &artwork, const Hooks &hooks) const
{
    const std::optional<QString> artworkKey = key(artwork);
    if (!artworkKey)
        return {};
    // From here on `key` is the string and hides the function of that name.
    const QString key = *artworkKey;
    ArtworkMotionPreparation *preparation = &m_preparation;
    // The bytes are read when an item is chosen, not while the menu is drawn.
    const auto bytes = [artwork] { return artwork.bytes(); };
    const auto action = [](QString identifier, QString title, QString symbol, std::function<void()> trigger) {
        return Item {
            Item::Kind::action, std::move(identifier), std::move(title), std::move(symbol), true, std::move(trigger)};
    };

    QList<Item> items;
    items.append({Item::Kind::divider, {}, {}, {}, false, {}});
    items.append(action(QStringLiteral("artwork.motion.describe"), QStringLiteral("Describe animation…"),
        QStringLiteral("text.bubble"), [customize = hooks.customize, bytes] {
            if (customize)
                customize(bytes());
        }));
    // While a preparation runs, toggle and retry are left out, so no second one can be started
    // from these items. Describing stays possible.
    if (m_preparation.running().contains(key)) {
        items.append(
            {Item::Kind::action, {}, QStringLiteral("Preparing artwork…"), QStringLiteral("sparkles"), false, {}});
        items.append(action(QStringLiteral("artwork.motion.cancel"), QStringLiteral("Cancel animation preparation"), {},
            [preparation, key] { preparation->cancel(key); }));
    } else {
        const auto entry = m_store.entries().constFind(key);
        const bool stored = entry != m_store.entries().constEnd();
        if (stored) {
            // Copied, so the trigger does what its title said even if the store has changed since.
            const SavedArtworkMotion motion = *entry;
            items.append(action(QStringLiteral("artwork.motion.toggle"),
                motion.enabled ? QStringLiteral("Revert to still") : QStringLiteral("Animate artwork"),
                motion.enabled ? QStringLiteral("photo") : QStringLiteral("sparkles"),
                [preparation, key, motion, bytes] {
                    // A saved recipe that can no longer move is planned anew.
                    if (!motion.enabled && !motion.recipe.hasMovableArea())
                        preparation->prepare(key, bytes(), std::nullopt, false);
                    else
                        preparation->setEnabled(!motion.enabled, key);
                }));
        }
        // Offered with or without a saved animation; only the title differs.
        items.append(action(QStringLiteral("artwork.motion.retry"),
            stored ? QStringLiteral("Try another animation") : QStringLiteral("Retry artwork animation"),
            QStringLiteral("arrow.clockwise"),
            [preparation, key, bytes] { preparation->prepare(key, bytes(), std::nullopt, false); }));
    }
    // Only a note: the items above stay usable. A theme that is missing or already destroyed
    // counts as off.
    if (m_theme && m_theme->reduceMotion())
        items.append({Item::Kind::inactiveText, {}, QStringLiteral("Animation is paused while Reduce Motion is on."),
            {}, false, {}});
    // The message is copied too, so the alert shows the error as it was when the list was built.
    if (const auto error = m_preparation.errors().constFind(key); error != m_preparation.errors().constEnd()) {
        items.append(action(QStringLiteral("artwork.motion.error"), QStringLiteral("Animation unavailable…"),
            QStringLiteral("exclamationmark.triangle"), [showError = hooks.showError, message = *error] {
                if (showError)
                    showError(message);
            }));
    }
    return items;
}

} // namespace velmo
