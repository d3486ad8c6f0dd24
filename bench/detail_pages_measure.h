#pragma once
// The playlist and artist pages of velmo_bench_detail_pages, one function a
// page. Each builds its own window over its own library, prints its lines and
// returns 0, or prints why it could not measure and returns non-zero.
#include <QTextStream>

namespace velmo::bench {

int measurePlaylistPage(QTextStream &out);
int measureArtistPage(QTextStream &out);

} // namespace velmo::bench
