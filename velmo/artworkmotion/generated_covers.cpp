/*
 * The object is looked up under the same property name it was provided under, so both functions
 * must keep sharing this one constant.
 */
#include "velmo/artworkmotion/generated_covers.h"

#include "velmo/design/engine_singleton.h"

namespace velmo {

namespace {
const char *const kEngineProperty = "_velmo_generated_covers";
}

void GeneratedCovers::provide(QQmlEngine &engine, GeneratedCovers &covers)
{
    provideToEngine(engine, kEngineProperty, covers);
}

GeneratedCovers *GeneratedCovers::create(QQmlEngine *engine, QJSEngine *)
{
    return qobject_cast<GeneratedCovers *>(providedByEngine(*engine, kEngineProperty, "GeneratedCovers"));
}

} // namespace velmo
