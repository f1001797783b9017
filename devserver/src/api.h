// The service API under /Pc: sessions, per-user data and the catalogue endpoints.
// Independent of the HTTP library so that the handlers stay plain functions of a request.
#pragma once

#include "catalog.h"
#include "util.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace devserver {

struct UploadedFile {
    std::string field;
    std::string filename;
    std::string contentType;
    std::string content;
};

struct ApiRequest {
    std::string path; // below /Pc, e.g. "/Index/indexPid"
    std::string body;
    bool multipart = false;
    std::vector<UploadedFile> files;
    std::map<std::string, std::string> headers; // lower-case names
};

struct ApiResponse {
    int httpStatus = 200;
    Json envelope;
};

struct ApiOptions {
    std::string dataDir;
    std::string stateFile;      // "" = keep in memory only
    std::string smsCode;        // "" = only codes really "sent"
    std::string latestVersion = "1.0.0";
    bool forceUpdate = false;
    size_t maxJsonBody = 64 * 1024;
    size_t maxUpload = 5 * 1024 * 1024;
    std::function<void(const std::string&)> notice; // prints SMS codes and such
};

class Api {
public:
    Api(const Catalog& catalog, ApiOptions options);

    ApiResponse handle(const ApiRequest& request);

    // Administration (the auxiliary port's /admin paths).
    int revokeToken(const std::string& token);  // number of tokens revoked
    int revokeUser(const std::string& userId);
    Json summary();

    // Persistence: load at start, save when something changed.
    void load();
    bool saveIfDirty();

    const std::string& uploadsDir() const { return m_uploadsDir; }
    static std::string shortenSecret(const std::string& secret);

private:
    struct Ctx {
        const ApiRequest& req;
        Json body;
        nlohmann::json* user = nullptr; // the caller's account, when the token names one
        std::string userId;
    };
    using Handler = Json (Api::*)(Ctx&);

    void registerRoutes();
    nlohmann::json& requireUser(Ctx& c);
    std::string issueToken(const std::string& userId);
    bool tokenSignatureValid(const std::string& token, std::string* userId) const;
    nlohmann::json& createUser(const std::string& deviceUid, const std::string& forcedId, bool deviceAccount);
    Json userRecord(const nlohmann::json& u) const;
    Json messagesFor(const nlohmann::json& u) const;
    Json inviteInfo(const nlohmann::json& u) const;
    bool adFree(const nlohmann::json& u) const;
    void addMessage(nlohmann::json& u, const std::string& title, const std::string& content);
    std::string newId();
    void touch() { m_dirty = true; }

    // Handlers, one per path.
    Json deviceSignIn(Ctx& c);
    Json deviceSignUp(Ctx& c);
    Json mobileGenerate(Ctx& c);
    Json mobileSignIn(Ctx& c);
    Json userShowOne(Ctx& c);
    Json getUserConfig(Ctx& c);
    Json setUserConfig(Ctx& c);
    Json historyIndex(Ctx& c);
    Json historyAdd(Ctx& c);
    Json historyDelete(Ctx& c);
    Json collectIndex(Ctx& c);
    Json collectAdd(Ctx& c);
    Json collectDelete(Ctx& c);
    Json copyright(Ctx& c);
    Json permanentUrl(Ctx& c);
    Json inviteInfoEndpoint(Ctx& c);
    Json inviteRecord(Ctx& c);
    Json bindParentCode(Ctx& c);
    Json feedTag(Ctx& c);
    Json feedUpload(Ctx& c);
    Json feedAdd(Ctx& c);
    Json feedHistory(Ctx& c);
    Json userSys(Ctx& c);
    Json configList(Ctx& c);
    Json playAdInfo(Ctx& c);
    Json activityInfo(Ctx& c);
    Json barsPlayAdInfo(Ctx& c);
    Json videoSideInfo(Ctx& c);
    Json pushEvent(Ctx& c);
    Json versionInfo(Ctx& c);
    Json vodInfo(Ctx& c);
    Json onePlayList(Ctx& c);
    Json vurlShowOne(Ctx& c);
    Json vurlDetail(Ctx& c);
    Json vodComment(Ctx& c);
    Json vodCommentAdd(Ctx& c);
    Json userVodMarks(Ctx& c);
    Json microList(Ctx& c);
    Json indexPid(Ctx& c);
    Json shortDramaChannels(Ctx& c);
    Json categoryList(Ctx& c);
    Json discoverIndex(Ctx& c);
    Json discoverList(Ctx& c);
    Json discoverSubList(Ctx& c);
    Json searchCondition(Ctx& c);
    Json searchList(Ctx& c);
    Json moduleList(Ctx& c);
    Json choiceList(Ctx& c);
    Json showHots(Ctx& c);
    Json reportVodType(Ctx& c);
    Json reportAdd(Ctx& c);

    const Catalog& m_catalog;
    ApiOptions m_opt;
    std::string m_uploadsDir;
    std::string m_secret;
    std::map<std::string, Handler> m_routes;

    std::mutex m_mutex; // guards everything below
    nlohmann::json m_state;
    std::map<std::string, std::string> m_deviceIndex; // device uid -> user id
    std::map<std::string, std::string> m_phoneIndex;  // "+86 13800000000" -> user id
    std::map<std::string, std::string> m_inviteIndex; // invite code -> user id
    std::map<std::string, std::pair<std::string, std::int64_t>> m_smsCodes; // phone -> code, expiry
    std::atomic<bool> m_dirty{false};
};

} // namespace devserver
