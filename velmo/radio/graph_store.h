#pragma once

#include "velmo/library/lenient_json_file.h"
#include "velmo/radio/artist_graph_node.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <optional>

namespace velmo {

// "graph.json" in the application-support folder. Without that folder there
// is no file: the graph lives in memory for the run (never a shared
// temporary folder, where others could read or plant it).
class GraphStore {
public:
    // The file in the application-support folder, created if need be;
    // nothing when the folder cannot be made.
    static std::optional<QString> defaultPath();

    explicit GraphStore(std::optional<QString> path);

    std::optional<QString> path() const;
    // Empty when the file is missing or does not read as a graph (which the
    // next save then puts aside).
    ArtistGraph load();
    // Replaces the file atomically with compact JSON; false (the old file
    // kept) when the write fails or there is no file.
    bool save(const ArtistGraph &graph);

    static QByteArray encode(const ArtistGraph &graph);
    // Nothing when a node lacks "tags" or "similar", or a similar artist its
    // "name" or "score".
    static std::optional<ArtistGraph> decode(const QJsonDocument &document);

private:
    std::optional<LenientJsonFile> m_file;
};

} // namespace velmo
