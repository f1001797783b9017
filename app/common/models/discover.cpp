/*
 * Maps the discover board to and from JSON through four nested tables: board, section, card and
 * ranked video. Reading starts at the board and works down through the lists. The hashes are built
 * the same way, each level running the hash of the level below over its list.
 */
#include "common/models/discover.h"

#include "common/models/record_table.h"

#include <QHashFunctions>
#include <QJsonArray>

namespace velmoro {
namespace {
using namespace vodjson;

// The board's printed form keeps the member names.
constexpr auto kDiscoverRank = VELMORO_TABLE(DiscoverRank,
    VELMORO_FIELD(vodId, "vod_id", required).writtenAs("vodId"),
    VELMORO_FIELD(tId, "t_id", required).writtenAs("tId"),
    VELMORO_FIELD(vodName, "name").writtenAs("vodName"),
    VELMORO_FIELD(vodPic, "vod_pic").writtenAs("vodPic"));

// Only cate_id is required. The card's entries come from "list_vod" and its picture from "pic", so
// member and key names differ.
constexpr auto kDiscoverItem = VELMORO_TABLE(DiscoverItem,
    VELMORO_FIELD(cateId, "cate_id", required).writtenAs("cateId"),
    VELMORO_FIELD(name, "name"),
    VELMORO_FIELD(backgroundUrl, "pic").writtenAs("backgroundUrl"),
    VELMORO_FIELD(ranks, "list_vod").writtenAs("ranks"));

constexpr auto kDiscoverSection = VELMORO_TABLE(DiscoverSection,
    VELMORO_FIELD(name, "name", required),
    VELMORO_FIELD(list, "list"));

constexpr auto kDiscover = VELMORO_TABLE(Discover,
    VELMORO_FIELD(section, "section"),
    VELMORO_FIELD(rank, "rank"));
} // namespace

VELMORO_RECORD_FROM_TABLE(DiscoverRank, kDiscoverRank)
VELMORO_RECORD_FROM_TABLE(DiscoverItem, kDiscoverItem)
VELMORO_RECORD_FROM_TABLE(DiscoverSection, kDiscoverSection)
VELMORO_RECORD_FROM_TABLE(Discover, kDiscover)

size_t qHash(const DiscoverRank& v, size_t seed) { return qHashMulti(seed, v.vodId, v.tId, v.vodName, v.vodPic); }
// Covers every member that == compares. qHashRange depends on order, so the same entries in
// another order normally hash differently.
size_t qHash(const DiscoverItem& v, size_t seed) {
    return qHashMulti(seed, v.cateId, v.name, v.backgroundUrl, qHashRange(v.ranks.begin(), v.ranks.end()));
}
size_t qHash(const DiscoverSection& v, size_t seed) {
    return qHashMulti(seed, v.name, qHashRange(v.list.begin(), v.list.end()));
}
// The two lists are hashed apart, so moving a section from one to the other normally changes the
// result.
size_t qHash(const Discover& v, size_t seed) {
    return qHashMulti(seed, qHashRange(v.section.begin(), v.section.end()), qHashRange(v.rank.begin(), v.rank.end()));
}

} // namespace velmoro
