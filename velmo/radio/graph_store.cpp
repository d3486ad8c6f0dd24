/*
 * Turns the artist graph into JSON and back, and keeps it in a file if there is a path for one.
 * Loading goes from the file's JSON through decode, which accepts the whole graph or nothing;
 * saving encodes the whole graph each time. Without a path, loading gives an empty graph and
 * saving reports false, so callers need no special case.
 */
#include "velmo/radio/graph_store.h"

#include "platform/app_paths.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

namespace velmo {

namespace {

std::optional<ArtistGraphNode> decodeNode(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue tags = object.value(QStringLiteral("tags"));
    const QJsonValue similar = object.value(QStringLiteral("similar"));
    const QJsonValue mbid = object.value(QStringLiteral("mbid"));
    // The mbid may be missing or null, but a value of another type rejects the node. Both
    // containers must be there, even if empty.
    if (!tags.isObject() || !similar.isArray() || !(mbid.isUndefined() || mbid.isNull() || mbid.isString()))
        return std::nullopt;
    ArtistGraphNode node;
    if (mbid.isString())
        node.mbid = mbid.toString();
    const QJsonObject tagObject = tags.toObject();
    for (auto it = tagObject.begin(); it != tagObject.end(); ++it) {
        if (!it.value().isDouble())
            return std::nullopt;
        node.tags.insert(it.key(), float(it.value().toDouble()));
    }
    for (const QJsonValue &entry : similar.toArray()) {
        // An entry that is no object turns into an empty one here, so its name is undefined and
        // the check below rejects it.
        const QJsonValue name = entry.toObject().value(QStringLiteral("name"));
        const QJsonValue score = entry.toObject().value(QStringLiteral("score"));
        if (!name.isString() || !score.isDouble())
            return std::nullopt;
        node.similar.append({name.toString(), float(score.toDouble())});
    }
    return node;
}

} // namespace

std::optional<QString> GraphStore::defaultPath()
{
    const QString folder = AppPaths::applicationSupportDirectory();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return std::nullopt;
    return folder + QStringLiteral("/graph.json");
}

GraphStore::GraphStore(std::optional<QString> path)
{
    if (path)
        m_file.emplace(std::move(*path));
}

std::optional<QString> GraphStore::path() const
{
    return m_file ? std::optional(m_file->path()) : std::nullopt;
}

ArtistGraph GraphStore::load()
{
    if (!m_file)
        return {};
    const std::optional<QJsonDocument> document = m_file->read();
    if (!document)
        return {};
    std::optional<ArtistGraph> graph = decode(*document);
    if (!graph) {
        // The file held JSON, but not of a graph's shape. Only this class can tell, so it has to
        // pass the verdict on to the file.
        m_file->markDamaged();
        return {};
    }
    return std::move(*graph);
}

bool GraphStore::save(const ArtistGraph &graph)
{
    return m_file && m_file->write(encode(graph));
}

QByteArray GraphStore::encode(const ArtistGraph &graph)
{
    QJsonObject top;
    for (auto it = graph.begin(); it != graph.end(); ++it) {
        QJsonObject node;
        // A missing mbid is left out instead of written as null; decodeNode reads both as none.
        if (it->mbid)
            node.insert(QStringLiteral("mbid"), *it->mbid);
        QJsonObject tags;
        // Widening a float to double is exact, so narrowing it again in decodeNode gives back the
        // same finite weight.
        for (auto tag = it->tags.begin(); tag != it->tags.end(); ++tag)
            tags.insert(tag.key(), double(tag.value()));
        node.insert(QStringLiteral("tags"), tags);
        QJsonArray similar;
        for (const SimilarArtist &artist : it->similar)
            similar.append(
                QJsonObject {{QStringLiteral("name"), artist.name}, {QStringLiteral("score"), double(artist.score)}});
        node.insert(QStringLiteral("similar"), similar);
        top.insert(it.key(), node);
    }
    return QJsonDocument(top).toJson(QJsonDocument::Compact);
}

std::optional<ArtistGraph> GraphStore::decode(const QJsonDocument &document)
{
    if (!document.isObject())
        return std::nullopt;
    ArtistGraph graph;
    const QJsonObject top = document.object();
    for (auto it = top.begin(); it != top.end(); ++it) {
        std::optional<ArtistGraphNode> node = decodeNode(it.value());
        // One bad node refuses the whole graph, so a partly read one never passes for complete. An
        // empty object is valid and gives an empty graph.
        if (!node)
            return std::nullopt;
        graph.insert(it.key(), std::move(*node));
    }
    return graph;
}

} // namespace velmo
