/*
 * Maps a video's id and skip marks to and from JSON, with both keys required.
 */
#include "common/models/custom_video_config.h"

#include "common/models/record_table.h"

namespace velmoro {
namespace {
using namespace vodjson;

constexpr auto kCustomVideoConfig = VELMORO_TABLE(CustomVideoConfig,
    VELMORO_FIELD(vodId, "vod_id", required),
    VELMORO_FIELD(skipTag, "skip_tag", required));
} // namespace

VELMORO_RECORD_FROM_TABLE(CustomVideoConfig, kCustomVideoConfig)

CustomVideoConfig CustomVideoConfig::copyWith(std::optional<SkipTag> tag) const {
    // The video id cannot be changed here, and calling without a tag gives an equal copy.
    return {vodId, tag.value_or(skipTag)};
}

} // namespace velmoro
