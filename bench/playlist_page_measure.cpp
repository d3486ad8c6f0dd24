#include "bench/detail_pages_measure.h"

namespace velmo::bench {

int measurePlaylistPage(QTextStream &out)
{
    out << "playlist page: not measured yet" << Qt::endl;
    return 0;
}

} // namespace velmo::bench
