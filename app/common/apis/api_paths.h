/*
 * Holds the path of each service operation as a compile-time C string, so a path is changed in one
 * place. Api picks a constant and passes it to the provider, which joins it to the base url
 * without adding a separator; every value must therefore begin with a slash. The text is converted
 * as Latin-1 and has to stay within that set.
 */
#pragma once

// Every path of the service API, appended to "https://" + host + "/Pc". Nothing else in the
// code spells a path: callers go through Api.
namespace velmoro::ApiPaths {
// Content and playback
inline constexpr auto getVodInfo = "/Resource/GetVodInfo";
inline constexpr auto getOnePlayList = "/Resource/GetOnePlayList";
// Spelled with a capital V, unlike vurlDetail below. Paths go out exactly as written, so the two
// spellings must not be evened out.
inline constexpr auto vurlDetailShowOne = "/Resource/VurlDetail/showOne";
inline constexpr auto vurlDetail = "/Resource/vurlDetail";
inline constexpr auto vodComment = "/Resource/VodComment";
inline constexpr auto vodCommentAdd = "/Resource/VodComment/add";
// Takes both markers of a title in one body; Api::userVodEditOrAddOne() is its caller.
inline constexpr auto userVodEditOrAddOne = "/Resource/UserVod/editOrAddOne";
inline constexpr auto microGetList = "/Micro/GetList";
// Catalogue browsing
inline constexpr auto indexPid = "/Index/indexPid";
inline constexpr auto shortDramaChannelShowList = "/Resource/ShortDramaChannel/showList";
inline constexpr auto categoryList = "/Index/CategoryList";
inline constexpr auto discoverGetIndex = "/Discover/GetIndex";
// Ends like microGetList and configGetList; the first segment is what separates them.
inline constexpr auto discoverGetList = "/Discover/GetList";
inline constexpr auto discoverGetSubCateList = "/Discover/GetSubCateList";
inline constexpr auto searchGetCondition = "/Search/GetCondition";
inline constexpr auto searchGetConditionList = "/Search/GetConditionList";
inline constexpr auto categoryGetModuleList = "/Category/GetModuleList";
inline constexpr auto categoryGetChoiceList = "/Category/GetChoiceList";
inline constexpr auto searchShowHots = "/Search/ShowHots";
inline constexpr auto appUserReportVodType = "/AppUserReport/vodType";
inline constexpr auto appUserReportAdd = "/AppUserReport/add";
// Account and user data
inline constexpr auto deviceSignIn = "/Authentication/Device/signIn";
inline constexpr auto deviceSignUp = "/Authentication/Device/signUp";
inline constexpr auto mobileGenerate = "/Mobile/generate";
inline constexpr auto mobileSignIn = "/Mobile/signIn";
// Used by Api::userProfile(), whose name does not follow the path as the others do.
inline constexpr auto appUserShowOne = "/AppUser/showOne";
inline constexpr auto getUserConfig = "/Config/getUserConfig";
inline constexpr auto setUserConfig = "/Config/setUserConfig";
inline constexpr auto userHistoryIndex = "/UserHistory/index";
inline constexpr auto userHistoryAdd = "/UserHistory/add";
inline constexpr auto userHistoryDelete = "/UserHistory/delete";
inline constexpr auto userCollectNewIndex = "/UserCollect/newIndex";
inline constexpr auto userCollectAdd = "/UserCollect/add";
inline constexpr auto userCollectDelete = "/UserCollect/delete";
inline constexpr auto getCopyright = "/Config/getCopyright";
inline constexpr auto getPcPermanentUrl = "/Config/getPcPermanentUrl";
// Community
inline constexpr auto inviteInfo = "/Resource/AppUser/inviteInfo";
inline constexpr auto inviteRecord = "/Resource/AppUser/inviteRecord";
inline constexpr auto bindParentCode = "/Resource/AppUser/bindParentCode";
inline constexpr auto feedTag = "/FeedInfo/feedTag";
// The only path sent as a multipart upload; the others receive JSON. feedAddInfo then carries the
// text of the feedback in a separate call.
inline constexpr auto feedUpload = "/FeedInfo/upload";
inline constexpr auto feedAddInfo = "/FeedInfo/addInfo";
inline constexpr auto feedHistory = "/FeedInfo/feedHistory";
inline constexpr auto getUserSys = "/UserInfo/getUserSys";
// Configuration, ads, analytics, version
inline constexpr auto configGetList = "/Config/GetList";
inline constexpr auto playAdInfo = "/Ad/playAdInfo";
inline constexpr auto activityInfo = "/Ad/activityInfo";
inline constexpr auto barsPlayAdInfo = "/Ad/barsPlayAdInfo";
inline constexpr auto videoSideInfo = "/Ad/videoSideInfo";
inline constexpr auto pushEvent = "/Sensor/pushEvent";
inline constexpr auto versionNewIndex = "/VersionInfo/newIndex";
} // namespace velmoro::ApiPaths
