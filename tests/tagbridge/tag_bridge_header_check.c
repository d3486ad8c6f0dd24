/* The bridge's header is C: compile it as C and pin the record's layout. */
#include "tagbridge/tag_bridge.h"

#include <stddef.h>

_Static_assert(sizeof(TagRecord) == 2064, "four 512-byte texts and four 32-bit integers");
_Static_assert(offsetof(TagRecord, album_artist) == 1536, "texts come first");
_Static_assert(offsetof(TagRecord, track) == 2048, "integers follow the texts");
_Static_assert(offsetof(TagRecord, compilation) == 2060, "compilation comes last");

int velmo_tag_bridge_header_is_c(void)
{
    TagRecord record;
    return tl_read_tag_record(NULL, &record);
}
