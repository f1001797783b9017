/*
 * Maps short clips and their pages to and from JSON through tables, and supplies copying and
 * hashing for them. Only a clip's "vod_id" is marked required. Some members are read under the
 * service's key and written under another one, so both names in a row matter.
 */
#include "common/models/micro_video.h"

#include "common/models/record_table.h"

#include <QHashFunctions>

namespace velmoro {
namespace {
using namespace vodjson;

constexpr auto kMicroVideo = VELMORO_TABLE(MicroVideo,
    VELMORO_FIELD(vodId, "vod_id", required),
    VELMORO_FIELD(name, "name"),
    VELMORO_FIELD(info, "detail_info"),
    VELMORO_FIELD(vodContinue, "vod_continue"),
    VELMORO_FIELD(vodTotal, "vod_total"),
    VELMORO_FIELD(previewUrl, "pic_url").writtenAs("preview_url"),
    VELMORO_FIELD(previewPlayUrl, "default_play_url").writtenAs("preview_play_url"));

constexpr auto kMicroVideoPagination = VELMORO_TABLE(MicroVideoPagination,
    VELMORO_FIELD(page, "page"),
    VELMORO_FIELD(pageSize, "page_size").writtenAs("pageSize"),
    VELMORO_FIELD(totalMicroVodVurl, "total_micro_vod"),
    VELMORO_FIELD(list, "list"));
} // namespace

VELMORO_RECORD_FROM_TABLE(MicroVideo, kMicroVideo)
VELMORO_RECORD_FROM_TABLE(MicroVideoPagination, kMicroVideoPagination)

MicroVideo MicroVideo::copyWith(std::optional<QString> newName, std::optional<QString> newPlayUrl) const {
    // None means keep the old value, so a member cannot be reset to none this way. An empty text
    // does replace it.
    MicroVideo v = *this;
    if (newName) v.name = std::move(newName);
    if (newPlayUrl) v.previewPlayUrl = std::move(newPlayUrl);
    return v;
}

MicroVideoPagination MicroVideoPagination::copyWith(std::optional<QList<MicroVideo>> newList) const {
    MicroVideoPagination p = *this;
    // An empty list that is passed replaces the old one; the total is left as it was.
    if (newList) p.list = std::move(*newList);
    return p;
}

// None and an empty text hash alike although they compare unequal. That only costs a collision,
// since equal clips still get equal hashes.
size_t qHash(const MicroVideo& v, size_t seed) {
    return qHashMulti(seed, v.vodId, v.name.value_or(QString()), v.info.value_or(QString()),
                      v.vodContinue.value_or(QString()), v.vodTotal.value_or(QString()),
                      v.previewUrl.value_or(QString()), v.previewPlayUrl.value_or(QString()));
}

size_t qHash(const MicroVideoPagination& p, size_t seed) {
    size_t h = qHashMulti(seed, p.page.value_or(QString()), p.pageSize.value_or(QString()), p.totalMicroVodVurl);
    // Each hash seeds the next, so the order of the clips counts, as it does in the comparison.
    for (const MicroVideo& v : p.list) h = qHash(v, h);
    return h;
}

} // namespace velmoro
