/*
 * Reads and writes the user record through a single field table. With the Strict codec a missing
 * or null member stays empty, while a wrong type throws DecodeError out of fromJson.
 */
#include "user.h"

#include "common/models/record_table.h"

namespace velmoro {
namespace {
using namespace vodjson;

// Fields are read in this order, so the first mismatch listed here is the one reported; toString
// follows it too. The key "vipType" is in camel case, unlike its neighbours, and is matched
// exactly.
constexpr auto kUser = VELMORO_TABLE(User,
    VELMORO_FIELD(id, "id"),
    VELMORO_FIELD(vipTime, "vip_time"),
    VELMORO_FIELD(vipDatetime, "vip_datetime"),
    VELMORO_FIELD(username, "username"),
    VELMORO_FIELD(pic, "pic"),
    VELMORO_FIELD(countryCode, "country_code"),
    VELMORO_FIELD(mobile, "mobile"),
    VELMORO_FIELD(codeNumber, "code_number"),
    VELMORO_FIELD(shareNum, "share_num"),
    VELMORO_FIELD(shareTotalNum, "share_total_num"),
    VELMORO_FIELD(followNum, "follow_num"),
    VELMORO_FIELD(collectNum, "collect_num"),
    VELMORO_FIELD(upNum, "up_num"),
    VELMORO_FIELD(addDatetime, "add_datetime"),
    VELMORO_FIELD(loginDatetime, "login_datetime"),
    VELMORO_FIELD(vipType, "vipType"),
    VELMORO_FIELD(vip, "vip"),
    VELMORO_FIELD(code, "code"),
    VELMORO_FIELD(newDeviceId, "new_device_id"),
    VELMORO_FIELD(state, "state"),
    VELMORO_FIELD(signature, "signature"),
    VELMORO_FIELD(systemMessage, "system_message"),
    VELMORO_FIELD(feedbackMessage, "feedback_message"),
    VELMORO_FIELD(appUserMobile, "app_user_mobile"));
} // namespace

VELMORO_RECORD_FROM_TABLE(User, kUser)

} // namespace velmoro
