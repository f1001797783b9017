/*
 * Maps the video type record to its JSON keys in one table that names the Loose codec, and
 * generates the record's functions from that table.
 */
#include "common/models/vod_type.h"

#include "common/models/loose_codec.h"

namespace velmoro {
namespace {
using namespace vodjson;

constexpr auto kVodType = VELMORO_TABLE_WITH(VodType, Loose,
    VELMORO_FIELD(tId, "t_id"),
    VELMORO_FIELD(tPid, "t_pid"),
    VELMORO_FIELD(tName, "t_name"),
    VELMORO_FIELD(tSort, "t_sort"),
    VELMORO_FIELD(tEnname, "t_enname"),
    VELMORO_FIELD(tDes, "t_des"),
    VELMORO_FIELD(tTitle, "t_title"),
    VELMORO_FIELD(tUnion, "t_union"));
} // namespace

VELMORO_RECORD_FROM_TABLE(VodType, kVodType)

} // namespace velmoro
