/*
 * Builds the request for each service operation: a path from ApiPaths, a JSON body whose member
 * names are spelled here, and in one case extra headers. Most functions hand these to call(),
 * which passes them to ApiProvider::post(); the two device sign-in functions use
 * postWithoutToken() and the picture upload uses postMultipart(). withApp() adds the app and
 * platform members to the bodies that carry both. No state is kept here, arguments are passed on
 * unchecked, and the caller awaits the task the provider returns.
 */
#include "common/apis/api.h"

#include "build_config.h"
#include "common/apis/api_paths.h"
#include "common/apis/api_provider.h"
#include "common/apis/auth_interceptor.h"

#include <QJsonDocument>

namespace velmoro {
namespace {
using Headers = QHash<QByteArray, QByteArray>;

// Not a coroutine itself: it returns the task post() creates. post() takes its arguments by value,
// so they move into its coroutine frame and stay valid after this function and its caller have
// returned. A left-out body is sent as the empty object {}, not as an empty request.
QCoro::Task<ApiResult> call(const char* path, QJsonObject body = {}, Headers headers = {}) {
    return ApiProvider::instance().post(QString::fromLatin1(path), std::move(body), std::move(headers));
}

// The members most per-user calls carry.
QJsonObject withApp(QJsonObject body) {
    // insert() replaces a member of the same name, so an app_id or phone_type already in the body
    // gives way to the constants. {"page":2} becomes {"app_id":1,"page":2,"phone_type":6}.
    body.insert(QStringLiteral("app_id"), Api::kAppId);
    body.insert(QStringLiteral("phone_type"), Api::kPhoneType);
    return body;
}

QJsonObject phoneAndApp() { return withApp({}); }
} // namespace

// Content and playback

QCoro::Task<ApiResult> Api::getVodInfo(QString vodId) {
    // The id is sent as JSON text: "12" goes out as {"vod_id":"12"}. userCollectAdd() takes an int
    // instead and sends a bare number under the same name.
    return call(ApiPaths::getVodInfo, {{"vod_id", vodId}});
}

QCoro::Task<ApiResult> Api::getOnePlayList(QString vodId) {
    // Asks for page 1 with 2000 entries and for no further page, so a longer list would need
    // paging added here.
    return call(ApiPaths::getOnePlayList, {{"vod_id", vodId}, {"pageSize", 2000}, {"page", 1}});
}

QCoro::Task<ApiResult> Api::vurlDetailShowOne(QString vodId, int vurlId) {
    return call(ApiPaths::vurlDetailShowOne, {{"vod_id", vodId}, {"vurl_id", vurlId}});
}

QCoro::Task<ApiResult> Api::vurlDetail(int vurlId) { return call(ApiPaths::vurlDetail, {{"vurl_id", vurlId}}); }

QCoro::Task<ApiResult> Api::vodComment(QString vodId) {
    // Page 1 with 500 comments is the only page requested, as with the play list above.
    return call(ApiPaths::vodComment, {{"vod_id", vodId}, {"pageSize", 500}, {"page", 1}});
}

QCoro::Task<ApiResult> Api::vodCommentAdd(QString vodId, QString content) {
    // Carries phone_type but no app_id, so withApp() would change what is sent.
    return call(ApiPaths::vodCommentAdd, {{"vod_id", vodId}, {"content", content}, {"phone_type", kPhoneType}});
}

QCoro::Task<ApiResult> Api::userVodEditOrAddOne(QString vodId, int startAt, int endAt) {
    // Both members are sent even when they are 0: startAt 90 with endAt 0 gives "start_at":90 and
    // "end_at":0. Leaving zeros out would make the reset call, with both 0, lose its content.
    return call(ApiPaths::userVodEditOrAddOne, {{"vod_id", vodId}, {"start_at", startAt}, {"end_at", endAt}});
}

QCoro::Task<ApiResult> Api::microGetList(QJsonValue microType, int pageSize, int page) {
    QJsonObject body{{"pageSize", pageSize}, {"page", page}};
    // Without this test a null would go out as "micro_type":null. Zero and empty text count as
    // values and are sent.
    if (!microType.isUndefined() && !microType.isNull()) body.insert(QStringLiteral("micro_type"), microType);
    return call(ApiPaths::microGetList, std::move(body));
}

// Catalogue browsing

QCoro::Task<ApiResult> Api::indexPid() {
    return call(ApiPaths::indexPid, {{"app_id", kAppId}, {"type", 1}, {"phone_type", kPhoneType}});
}

QCoro::Task<ApiResult> Api::shortDramaChannelShowList() {
    return call(ApiPaths::shortDramaChannelShowList, {{"phone_type", kPhoneType}});
}

QCoro::Task<ApiResult> Api::categoryList(std::optional<int> pid) {
    // A missing pid is sent as an explicit null, not left out as micro_type is in microGetList().
    // A pid of 0 is a value and goes out as 0.
    return call(ApiPaths::categoryList, {{"pid", pid ? QJsonValue(*pid) : QJsonValue(QJsonValue::Null)}});
}

QCoro::Task<ApiResult> Api::discoverGetIndex() { return call(ApiPaths::discoverGetIndex); }

QCoro::Task<ApiResult> Api::discoverGetList(int page, int pageSize, int cateId) {
    return call(ApiPaths::discoverGetList, {{"page", page}, {"pageSize", pageSize}, {"cateId", cateId}});
}

QCoro::Task<ApiResult> Api::discoverGetSubCateList(int page, int pageSize, int cateId) {
    return call(ApiPaths::discoverGetSubCateList, {{"page", page}, {"pageSize", pageSize}, {"cateId", cateId}});
}

QCoro::Task<ApiResult> Api::searchGetCondition() { return call(ApiPaths::searchGetCondition); }

QCoro::Task<ApiResult> Api::searchGetConditionList(SearchConditions c, int page) {
    // lang, class and the page size of 10 are not part of SearchConditions; they are the same for
    // every search. Conditions left at their default appear in the body as null.
    return call(ApiPaths::searchGetConditionList, {{"keywords", c.keywords},
                                                   {"area", c.area},
                                                   {"year", c.year},
                                                   {"tid", c.tid},
                                                   {"sort", c.sort},
                                                   {"lang", 0},
                                                   {"class", ""},
                                                   {"page", page},
                                                   {"pageSize", 10}});
}

QCoro::Task<ApiResult> Api::categoryGetModuleList(QJsonValue showId, QJsonValue showPid, int page) {
    // QJsonObject drops members whose value is undefined, so an undefined showId or showPid
    // disappears from the body while a null one is sent as null.
    return call(ApiPaths::categoryGetModuleList,
                {{"show_id", showId}, {"show_pid", showPid}, {"page", page}, {"pageSize", 10}});
}

QCoro::Task<ApiResult> Api::categoryGetChoiceList(QJsonValue pid, int page) {
    return call(ApiPaths::categoryGetChoiceList, {{"pid", pid}, {"page", page}, {"pageSize", 10}});
}

// The page size is named `limit` here, `pageSize` in the discover calls and `page_size` in
// inviteRecord(). The name belongs to the path, so one spelling cannot be copied to another call.
QCoro::Task<ApiResult> Api::searchShowHots() { return call(ApiPaths::searchShowHots, {{"page", 1}, {"limit", 10}}); }

QCoro::Task<ApiResult> Api::appUserReportVodType() { return call(ApiPaths::appUserReportVodType, {{"t_pid", 0}}); }

QCoro::Task<ApiResult> Api::appUserReportAdd(QString content, int otherId) {
    return call(ApiPaths::appUserReportAdd,
                withApp({{"content", content}, {"type", "VIDEO"}, {"other_id", otherId}}));
}

// Account and user data

// Without the token: these get one, and a renewal must not carry the one the service rejected.
QCoro::Task<ApiResult> Api::deviceSignIn(QString uid) {
    return ApiProvider::instance().postWithoutToken(QString::fromLatin1(ApiPaths::deviceSignIn),
                                                    {{"phone_type", kPhoneType}, {"uid", uid}});
}

// Sends the same body as deviceSignIn(); the path alone tells the two apart.
QCoro::Task<ApiResult> Api::deviceSignUp(QString uid) {
    return ApiProvider::instance().postWithoutToken(QString::fromLatin1(ApiPaths::deviceSignUp),
                                                    {{"phone_type", kPhoneType}, {"uid", uid}});
}

QCoro::Task<ApiResult> Api::mobileGenerate(QString number, QString code) {
    return call(ApiPaths::mobileGenerate, {{"number", number}, {"code", code}});
}

QCoro::Task<ApiResult> Api::mobileSignIn(QString number, QString code, QString passcode, QString newKey) {
    // The one call with headers of its own. They are handed to every attempt, and the provider
    // adds its common headers to a copy of them each time. The platform code goes in the body,
    // kPhoneCode in a header.
    return call(ApiPaths::mobileSignIn,
                {{"number", number},
                 {"code", code},
                 {"passcode", passcode},
                 {"phone_type", kPhoneType},
                 {"new_key", newKey}},
                {{"app-ver", AuthInterceptor::appVersion()}, {"phone-code", kPhoneCode}});
}

QCoro::Task<ApiResult> Api::userProfile() { return call(ApiPaths::appUserShowOne); }

QCoro::Task<ApiResult> Api::getUserConfig() { return call(ApiPaths::getUserConfig); }

QCoro::Task<ApiResult> Api::setUserConfig(QJsonObject configs) {
    // The settings stay a nested JSON object under "configs", unlike the properties in
    // pushEvent(), which become text.
    return call(ApiPaths::setUserConfig, {{"configs", configs}});
}

QCoro::Task<ApiResult> Api::userHistoryIndex(int limit) {
    return call(ApiPaths::userHistoryIndex, withApp({{"page", 1}, {"limit", limit}}));
}

QCoro::Task<ApiResult> Api::userHistoryAdd(HistoryEntry e) {
    return call(ApiPaths::userHistoryAdd, withApp({{"vod_id", e.vodId},
                                                   {"play_title", e.playTitle},
                                                   {"totaltime", e.totalTime},
                                                   {"nowtime", e.nowTime},
                                                   {"episode", e.episode},
                                                   {"vurl_id", e.vurlId},
                                                   {"play_url", e.playUrl}}));
}

QCoro::Task<ApiResult> Api::userHistoryDelete(QString id) {
    // The id is wrapped without being checked: "7" is sent as the text "[7]", and "7,8" would
    // become "[7,8]".
    return call(ApiPaths::userHistoryDelete, withApp({{"ids", idList(id)}}));
}

QCoro::Task<ApiResult> Api::userCollectNewIndex(int tId) {
    // One request with a page size of 10000 stands in for paging; no second page is asked for.
    return call(ApiPaths::userCollectNewIndex, withApp({{"t_id", tId}, {"page", 1}, {"page_size", 10000}}));
}

QCoro::Task<ApiResult> Api::userCollectAdd(int vodId, QJsonValue type) {
    // An undefined type would be dropped by QJsonObject; turning it into null keeps the "type"
    // member in the body.
    return call(ApiPaths::userCollectAdd,
                withApp({{"vod_id", vodId}, {"type", type.isUndefined() ? QJsonValue(QJsonValue::Null) : type}}));
}

QCoro::Task<ApiResult> Api::userCollectDelete(QString id) {
    return call(ApiPaths::userCollectDelete, withApp({{"ids", idList(id)}}));
}

QCoro::Task<ApiResult> Api::getCopyright() { return call(ApiPaths::getCopyright); }

QCoro::Task<ApiResult> Api::getPcPermanentUrl() { return call(ApiPaths::getPcPermanentUrl); }

// Community

QCoro::Task<ApiResult> Api::inviteInfo() { return call(ApiPaths::inviteInfo); }

QCoro::Task<ApiResult> Api::inviteRecord(int page, int pageSize) {
    return call(ApiPaths::inviteRecord, {{"page", page}, {"page_size", pageSize}});
}

QCoro::Task<ApiResult> Api::bindParentCode(QString parentCode) {
    return call(ApiPaths::bindParentCode, {{"parent_code", parentCode}});
}

QCoro::Task<ApiResult> Api::feedTag() { return call(ApiPaths::feedTag); }

QCoro::Task<ApiResult> Api::feedUpload(QString filePath) {
    // The provider opens the file when it sends. If that fails, no request goes out and the result
    // has code -1.
    return ApiProvider::instance().postMultipart(QString::fromLatin1(ApiPaths::feedUpload), QStringLiteral("pic"),
                                                 std::move(filePath));
}

QCoro::Task<ApiResult> Api::feedAddInfo(Feedback f) {
    QJsonObject body{{"tag_id", f.tagId},
                     {"tag", f.tag},
                     {"feed_cont", f.feedCont},
                     {"contact_number", f.contactNumber},
                     {"version_id", f.versionId},
                     {"app_name", f.appName}};
    // Without a picture the member is absent, not null or empty. A feedPic that is set to an empty
    // text is still sent.
    if (f.feedPic) body.insert(QStringLiteral("feed_pic"), *f.feedPic);
    return call(ApiPaths::feedAddInfo, std::move(body));
}

QCoro::Task<ApiResult> Api::feedHistory() { return call(ApiPaths::feedHistory); }

QCoro::Task<ApiResult> Api::getUserSys(int page) {
    return call(ApiPaths::getUserSys, withApp({{"page", page}, {"limit", 20}}));
}

// Configuration, ads, analytics, version

QCoro::Task<ApiResult> Api::configList() { return call(ApiPaths::configGetList); }

QCoro::Task<ApiResult> Api::playAdInfo() { return call(ApiPaths::playAdInfo, phoneAndApp()); }

QCoro::Task<ApiResult> Api::activityInfo() { return call(ApiPaths::activityInfo, phoneAndApp()); }

QCoro::Task<ApiResult> Api::barsPlayAdInfo() { return call(ApiPaths::barsPlayAdInfo, phoneAndApp()); }

QCoro::Task<ApiResult> Api::videoSideInfo() { return call(ApiPaths::videoSideInfo, phoneAndApp()); }

QCoro::Task<ApiResult> Api::pushEvent(QString event, QString phoneKey, QJsonObject properties) {
    // The text is escaped again when the outer body is serialised: {"a":1} is sent as
    // "properties":"{\"a\":1}", and an empty object as the text "{}".
    const QString propertiesText = QString::fromUtf8(QJsonDocument(properties).toJson(QJsonDocument::Compact));
    return call(ApiPaths::pushEvent, {{"event", event}, {"phone_key", phoneKey}, {"properties", propertiesText}});
}

QCoro::Task<ApiResult> Api::versionNewIndex() {
    // The platform code is named device_type here and the app is given by kAppUid, so
    // phoneAndApp() does not fit this call.
    return call(ApiPaths::versionNewIndex, {{"app_uid", kAppUid}, {"device_type", kPhoneType}});
}

} // namespace velmoro
