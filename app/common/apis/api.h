#pragma once

#include "common/apis/api_result.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmoro {

// Every operation of the service API, one typed call per path, with the body members the
// service expects. Screens and services call these, never a raw path. Each returns the
// envelope; callers test ok() and read dataJson()/dataList().
class Api {
public:
    static constexpr int kAppId = 1;
    static constexpr int kPhoneType = 6;  // this desktop client's platform code
    static constexpr int kAppUid = 1;     // version check only
    static constexpr auto kPhoneCode = "BI3792";

    // id lists are sent as text, not as a JSON array: "[" + id + "]"
    static QString idList(const QString& ids) { return QLatin1Char('[') + ids + QLatin1Char(']'); }

    // Content and playback
    static QCoro::Task<ApiResult> getVodInfo(QString vodId);
    static QCoro::Task<ApiResult> getOnePlayList(QString vodId);
    static QCoro::Task<ApiResult> vurlDetailShowOne(QString vodId, int vurlId);
    static QCoro::Task<ApiResult> vurlDetail(int vurlId);
    static QCoro::Task<ApiResult> vodComment(QString vodId);
    static QCoro::Task<ApiResult> vodCommentAdd(QString vodId, QString content);
    // One call sets the opening (endAt 0), one the ending (startAt 0); both 0 resets.
    static QCoro::Task<ApiResult> userVodEditOrAddOne(QString vodId, int startAt, int endAt);
    // `microType` is left out of the body when it is undefined or null.
    static QCoro::Task<ApiResult> microGetList(QJsonValue microType, int pageSize, int page);

    // Catalogue browsing
    static QCoro::Task<ApiResult> indexPid();
    static QCoro::Task<ApiResult> shortDramaChannelShowList();
    static QCoro::Task<ApiResult> categoryList(std::optional<int> pid);
    static QCoro::Task<ApiResult> discoverGetIndex();
    static QCoro::Task<ApiResult> discoverGetList(int page, int pageSize, int cateId);
    static QCoro::Task<ApiResult> discoverGetSubCateList(int page, int pageSize, int cateId);
    static QCoro::Task<ApiResult> searchGetCondition();
    // Unchosen conditions go as null.
    struct SearchConditions {
        QString keywords;
        QJsonValue area = QJsonValue::Null;
        QJsonValue year = QJsonValue::Null;
        QJsonValue tid = QJsonValue::Null;
        QJsonValue sort = QJsonValue::Null;
    };
    static QCoro::Task<ApiResult> searchGetConditionList(SearchConditions conditions, int page);
    static QCoro::Task<ApiResult> categoryGetModuleList(QJsonValue showId, QJsonValue showPid, int page);
    static QCoro::Task<ApiResult> categoryGetChoiceList(QJsonValue pid, int page);
    static QCoro::Task<ApiResult> searchShowHots();
    static QCoro::Task<ApiResult> appUserReportVodType();
    static QCoro::Task<ApiResult> appUserReportAdd(QString content, int otherId);

    // Account and user data
    static QCoro::Task<ApiResult> deviceSignIn(QString uid);
    static QCoro::Task<ApiResult> deviceSignUp(QString uid);
    static QCoro::Task<ApiResult> mobileGenerate(QString number, QString code);
    static QCoro::Task<ApiResult> mobileSignIn(QString number, QString code, QString passcode, QString newKey);
    static QCoro::Task<ApiResult> userProfile(); // ApiPaths::appUserShowOne
    static QCoro::Task<ApiResult> getUserConfig();
    static QCoro::Task<ApiResult> setUserConfig(QJsonObject configs);
    // limit: 20 for the history page, 4 for the tool bar, 100 for a player's look-up.
    static QCoro::Task<ApiResult> userHistoryIndex(int limit);
    struct HistoryEntry {
        QString vodId;
        QString playTitle;
        int totalTime = 0; // whole seconds
        int nowTime = 0;   // whole seconds
        QString episode;
        int vurlId = 0;
        QString playUrl;
    };
    static QCoro::Task<ApiResult> userHistoryAdd(HistoryEntry entry);
    static QCoro::Task<ApiResult> userHistoryDelete(QString id);
    static QCoro::Task<ApiResult> userCollectNewIndex(int tId);
    // `type`: the collection kind text, unchanged (may be null).
    static QCoro::Task<ApiResult> userCollectAdd(int vodId, QJsonValue type);
    static QCoro::Task<ApiResult> userCollectDelete(QString id);
    static QCoro::Task<ApiResult> getCopyright();
    static QCoro::Task<ApiResult> getPcPermanentUrl();

    // Community
    static QCoro::Task<ApiResult> inviteInfo();
    static QCoro::Task<ApiResult> inviteRecord(int page, int pageSize);
    static QCoro::Task<ApiResult> bindParentCode(QString parentCode);
    static QCoro::Task<ApiResult> feedTag();
    // Multipart with the one file part "pic".
    static QCoro::Task<ApiResult> feedUpload(QString filePath);
    struct Feedback {
        QJsonValue tagId;
        QString tag;
        QString feedCont;
        QString contactNumber;
        std::optional<QString> feedPic; // only when a picture was uploaded
        QString versionId;
        QString appName;
    };
    static QCoro::Task<ApiResult> feedAddInfo(Feedback feedback);
    static QCoro::Task<ApiResult> feedHistory();
    static QCoro::Task<ApiResult> getUserSys(int page);

    // Configuration, ads, analytics, version
    static QCoro::Task<ApiResult> configList();
    static QCoro::Task<ApiResult> playAdInfo();
    static QCoro::Task<ApiResult> activityInfo();
    static QCoro::Task<ApiResult> barsPlayAdInfo();
    static QCoro::Task<ApiResult> videoSideInfo();
    // `properties` travel as one JSON text, not as an object.
    static QCoro::Task<ApiResult> pushEvent(QString event, QString phoneKey, QJsonObject properties);
    static QCoro::Task<ApiResult> versionNewIndex();
};

} // namespace velmoro
