#include "bench/detail_pages_measure.h"

namespace velmo::bench {

int measureArtistPage(QTextStream &out)
{
    out << "artist page: not measured yet" << Qt::endl;
    return 0;
}

} // namespace velmo::bench
