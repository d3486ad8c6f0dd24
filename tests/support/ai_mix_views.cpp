/*
 * Builds catalogue entries that show the AI mixes screen in three states. Each entry carries a
 * function that creates an AIRadioWorld from the given services, prepares its library or switches,
 * and wraps a view model as the QML "model" property. The world has to be prepared before the
 * model is made from its parts.
 */
#include "tests/support/ai_mix_views.h"

#include "platform/online_features.h"
#include "tests/support/ai_radio_world.h"
#include "velmo/aihub/mac_ai_mixes_view_model.h"
#include "velmo/library/music_library.h"

namespace velmo::test {

namespace {

const QUrl kMixesView(QStringLiteral("qrc:/qt/qml/Velmo/AIHub/MacAIMixesView.qml"));
const QSize kSize(1180, 1000);

// The world is created on the heap and handed `owner`; nothing here deletes it, and the returned
// reference must not outlive it.
AIRadioWorld &worldOf(ViewServices &services, QObject &owner)
{
    auto *world = new AIRadioWorld(services.library, services.defaults, services.artworkCache, nullptr, &owner);
    world->provide(services.engine);
    world->useGemini();
    return *world;
}

QVariantMap viewOf(MacAIMixesViewModel *model)
{
    return {{QStringLiteral("model"), QVariant::fromValue(model)}};
}

} // namespace

// The model is given references to the world's parts, so the world has to live as long as the
// model. An empty `curation` starts it without a finished mix.
MacAIMixesViewModel *makeAIMixesModel(AIRadioWorld &world, MacArtworkImageCache &artworkCache, QObject &owner,
    std::optional<AIService::Curation> curation)
{
    return new MacAIMixesViewModel({world.ai(), world.intelligenceLibrary(), world.player(), artworkCache, world.gate(),
                                       world.coverGenerator(), world.clock()},
        std::move(curation), &owner);
}

AIService::Curation libraryCuration(const MusicLibrary &library, qsizetype count)
{
    AIService::Curation curation;
    curation.title = QStringLiteral("Slow Burn");
    curation.vibe = QStringLiteral("A patient arc that starts hushed and lifts by degrees.");
    // mid() stops at the end of the list, so a library with fewer than `count` tracks gives a
    // shorter mix and no error.
    curation.tracks = library.tracks().mid(0, count);
    curation.recipe.prompt = QStringLiteral("A patient low-key mix that builds gently");
    curation.recipe.vibe = curation.vibe;
    curation.recipe.targetCount = 20;
    // Fixed text that does not follow `count`. It fits the entries that pass 12; aiMixes passes 6
    // but uses only the tracks and the recipe.
    curation.sharedDataSummary
        = QStringLiteral("Google Gemini saw titles, artists, albums and years of 12 tracks from your library.");
    // Every second track gets a reason, so 12 tracks give 6 reasons and the list shows rows of
    // both kinds.
    for (qsizetype i = 0; i < curation.tracks.size(); i += 2)
        curation.reasons.insert(curation.tracks[i].id, QStringLiteral("A quiet opening that leaves room to build."));
    return curation;
}

ViewEntry aiMixes(const char *name)
{
    // The lambda captures nothing: the name is copied at once, while the world is built only when
    // the entry is opened.
    return {QString::fromLatin1(name), kMixesView, false, kSize, [](ViewServices &services, QObject &owner) {
                AIRadioWorld &world = worldOf(services, owner);
                const AIService::Curation saved = libraryCuration(world.intelligenceLibrary(), 6);
                // Saved before the model is made, so the mix is already in the library when the
                // model first sees it.
                world.intelligenceLibrary().saveMix(
                    QStringLiteral("Late Night Drive"), saved.tracks, saved.recipe, std::nullopt);
                return viewOf(makeAIMixesModel(world, services.artworkCache, owner));
            }};
}

ViewEntry aiMixesResult(const char *name)
{
    return {QString::fromLatin1(name), kMixesView, false, kSize, [](ViewServices &services, QObject &owner) {
                AIRadioWorld &world = worldOf(services, owner);
                return viewOf(makeAIMixesModel(
                    world, services.artworkCache, owner, libraryCuration(world.intelligenceLibrary(), 12)));
            }};
}

ViewEntry aiMixesGate(const char *name)
{
    return {QString::fromLatin1(name), kMixesView, false, kSize, [](ViewServices &services, QObject &owner) {
                AIRadioWorld &world = worldOf(services, owner);
                // Switched off after the setup but before the model is built, so it starts behind
                // the gate even though it holds a finished mix.
                world.online().setEnabled(false);
                return viewOf(makeAIMixesModel(
                    world, services.artworkCache, owner, libraryCuration(world.intelligenceLibrary(), 12)));
            }};
}

} // namespace velmo::test
