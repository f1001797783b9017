/*
 * Answers the JSON calls of a video client from a catalogue plus per-user data held in one JSON
 * document, m_state. Each request enters through handle, which finds the route, parses the body,
 * takes m_mutex, resolves the token to an account and runs the matching member function. Handlers
 * return a payload or throw ApiError, and handle turns either into the code/msg/data envelope.
 * They take no lock themselves, because handle already holds it. The constructor builds an empty
 * state, load merges a saved one and rebuilds the lookup indexes, and saveIfDirty writes changes
 * back.
 */
#include "api.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <set>

namespace devserver {
namespace {

// These codes go inside the envelope. The response status itself stays 200 for most failures;
// handle uses 404 as a status only for an unknown path and 401 only for login trouble.
constexpr int kOk = 200;
constexpr int kBadRequest = 400;
constexpr int kUnauthorized = 401;
constexpr int kForbidden = 403;
constexpr int kNotFound = 404;
constexpr int kTooLarge = 413;
// mobileSignIn refuses a request whose phone-code header differs from this value.
constexpr const char* kPhoneCode = "BI3792";
// Every third successful invitation earns a reward of kRewardDays days without advertisements.
constexpr int kInviteUnit = 3;
constexpr int kRewardDays = 7;
// Seconds after which a feedback entry counts as answered. userRecord and feedHistory both compare
// against it, so the counter in the profile and the list agree.
constexpr std::int64_t kFeedbackReplyDelay = 30;

// Writes two lower-case digits per byte, high half first, so the byte 0x4f becomes "4f" and n
// bytes give 2n characters. Tokens are compared as text against this form, so changing the case
// would invalidate those already issued.
std::string hex(const unsigned char* p, size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// The argument counts random bytes, not characters: randomHex(12) returns 24 digits.
std::string randomHex(size_t bytes)
{
    std::vector<unsigned char> buf(bytes);
    RAND_bytes(buf.data(), static_cast<int>(bytes));
    return hex(buf.data(), bytes);
}

// Accepts a whole decimal number with optional white space around it. Empty text, a leading plus
// sign, trailing characters and values beyond 64 bits all return false. With "12ab" the 12 may
// already be in out when false comes back, so callers must look at the result before using the
// value.
bool parseInt64(std::string_view s, std::int64_t& out)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    if (s.empty())
        return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // Checking the end pointer is what refuses "12ab"; from_chars alone reports success after
    // reading the leading digits.
    return ec == std::errc() && p == s.data() + s.size();
}

// ---- body members ----

const Json* member(const Json& body, const char* key)
{
    auto it = body.find(key);
    return it == body.end() ? nullptr : &*it;
}

// Being noreturn lets reqInt and reqText dereference their optional straight after the check.
[[noreturn]] void missing(const char* key) { throw ApiError(kBadRequest, std::string("缺少参数: ") + key); }

// Integers may come as JSON numbers or as decimal text; anything else is refused.
std::optional<std::int64_t> optInt(const Json& body, const char* key)
{
    // An absent member and an explicit null both mean "not given". Only a value of the wrong kind
    // is an error, so a wrong optional argument is reported rather than replaced by its default.
    const Json* v = member(body, key);
    if (!v || v->is_null())
        return std::nullopt;
    if (v->is_number_integer())
        return v->get<std::int64_t>();
    std::int64_t out = 0;
    if (v->is_string() && parseInt64(v->get_ref<const std::string&>(), out))
        return out;
    throw ApiError(kBadRequest, std::string("参数类型错误: ") + key + " 应为整数");
}

// Adds to optInt the rule that the value must be present; zero and negative numbers pass, and
// callers that need a range check it themselves.
std::int64_t reqInt(const Json& body, const char* key)
{
    auto v = optInt(body, key);
    if (!v)
        missing(key);
    return *v;
}

// Returns the fallback only when the argument is absent. A value outside 1 to max is refused, not
// clamped, so callers can compute (page - 1) * size without going below zero, and the narrowing to
// int cannot lose anything because max is itself an int.
int pageArg(const Json& body, const char* key, int fallback, int max)
{
    auto v = optInt(body, key);
    if (!v)
        return fallback;
    if (*v < 1 || *v > max)
        throw ApiError(kBadRequest, std::string("参数超出范围: ") + key + " 应在 1 到 " + std::to_string(max) + " 之间");
    return static_cast<int>(*v);
}

std::optional<std::string> optText(const Json& body, const char* key)
{
    const Json* v = member(body, key);
    if (!v || v->is_null())
        return std::nullopt;
    if (!v->is_string())
        throw ApiError(kBadRequest, std::string("参数类型错误: ") + key + " 应为字符串");
    return v->get<std::string>();
}

// Only presence and type are checked. Empty text passes, so handlers that need content test for it
// separately.
std::string reqText(const Json& body, const char* key)
{
    auto v = optText(body, key);
    if (!v)
        missing(key);
    return *v;
}

// A filter value: text, a number, or null (not chosen).
std::string filterValue(const Json& body, const char* key)
{
    // Numbers are turned into text so that 2024 and "2024" select the same filter. The empty
    // string stands for "not chosen", and fractions, booleans and objects are refused.
    const Json* v = member(body, key);
    if (!v || v->is_null())
        return "";
    if (v->is_string())
        return v->get<std::string>();
    if (v->is_number_integer())
        return std::to_string(v->get<std::int64_t>());
    throw ApiError(kBadRequest, std::string("参数类型错误: ") + key + " 应为字符串或整数");
}

// Used for fields that must carry one fixed number. As it goes through reqInt, the text "6"
// satisfies an expected 6, while a missing field gives the missing-argument error instead of the
// mismatch one.
void expectConst(const Json& body, const char* key, int value)
{
    if (reqInt(body, key) != value)
        throw ApiError(kBadRequest, std::string("参数错误: ") + key + " 应为 " + std::to_string(value));
}

// "[12]" or "[12,13]": a JSON-looking array written as text.
std::vector<std::int64_t> idList(const Json& body, const char* key)
{
    const Json* v = member(body, key);
    if (!v || v->is_null())
        missing(key);
    // Entries are collected in the order given and duplicates are kept. One bad entry refuses the
    // whole list, so a delete never starts on a half-read request.
    std::vector<std::int64_t> ids;
    // Builds the error without throwing it, so each place that detects a bad form writes its own
    // throw.
    auto bad = [&]() { return ApiError(kBadRequest, std::string("参数格式错误: ") + key + " 应为 \"[id,...]\""); };
    if (!v->is_string())
        throw bad();
    std::string s = v->get<std::string>();
    if (s.size() < 2 || s.front() != '[' || s.back() != ']')
        throw bad();
    std::string inner = s.substr(1, s.size() - 2);
    size_t start = 0;
    // The comparison is <= so that an empty last part is still looked at. "[]" gives one empty
    // part and "[12,]" gives "12" and then an empty one; parseInt64 refuses the empty text, so
    // both forms are errors.
    while (start <= inner.size()) {
        size_t comma = inner.find(',', start);
        std::string part = inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Quoted entries are accepted too, so ["12","13"] written as text gives 12 and 13. The
        // size test keeps a lone quote mark from being treated as a pair.
        if (!part.empty() && part.front() == '"' && part.back() == '"' && part.size() >= 2)
            part = part.substr(1, part.size() - 2);
        std::int64_t id = 0;
        if (!parseInt64(part, id))
            throw bad();
        ids.push_back(id);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return ids;
}

// The common answer shape. Passing nullptr as data yields a JSON null, so the data key is present
// in error answers as well.
Json envelope(int code, const std::string& msg, Json data)
{
    Json e;
    e["code"] = code;
    e["msg"] = msg;
    e["data"] = std::move(data);
    return e;
}

// Keeps the first three and last four characters, so an 11-digit number shows four stars in the
// middle. The length test must come first, since size - 7 is unsigned and would wrap for shorter
// text.
std::string maskPhone(const std::string& number)
{
    if (number.size() < 7)
        return number;
    return number.substr(0, 3) + std::string(number.size() - 7, '*') + number.substr(number.size() - 4);
}

std::string base36(std::int64_t v)
{
    static const char* digits = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    std::string s;
    do {
        s.insert(s.begin(), digits[v % 34]);
        v /= 34;
    } while (v > 0);
    return s;
}

// Read a history/collection list field as a list even when the state file is hand-edited.
nlohmann::json& listField(nlohmann::json& obj, const char* key)
{
    // operator[] creates the member when it is missing, and a value of another kind is replaced by
    // an empty array. The returned reference points into obj, so edits through it change the
    // stored state.
    nlohmann::json& v = obj[key];
    if (!v.is_array())
        v = nlohmann::json::array();
    return v;
}

const nlohmann::json& listOf(const nlohmann::json& obj, const char* key)
{
    // The read-only counterpart of listField: it adds nothing to obj and hands back one shared
    // empty array when the list is missing or of another kind. The array is static so that the
    // returned reference outlives the call.
    static const nlohmann::json empty = nlohmann::json::array();
    auto it = obj.find(key);
    return it != obj.end() && it->is_array() ? *it : empty;
}

} // namespace

// ---- set-up and persistence ----

Api::Api(const Catalog& catalog, ApiOptions options) : m_catalog(catalog), m_opt(std::move(options))
{
    m_uploadsDir = m_opt.dataDir + "/uploads";
    std::error_code ec;
    // With the error code overload a failure does not throw, so construction goes on and a missing
    // directory shows up later, when feedUpload cannot write.
    std::filesystem::create_directories(m_uploadsDir, ec);

    // Tokens are signed, so a token from an earlier run stays valid without a state file.
    std::string keyPath = m_opt.dataDir + "/token.key";
    // The key is kept in its own file, apart from the state file. A missing file or one under 32
    // characters leads to a new key of 64 hex digits, after which tokens signed with the earlier
    // key no longer verify.
    bool ok = false;
    m_secret = readFile(keyPath, &ok);
    if (!ok || m_secret.size() < 32) {
        m_secret = randomHex(32);
        writeFileAtomic(keyPath, m_secret);
    }
    // Every top-level member that the handlers index is created here. load replaces members one at
    // a time, so one that a state file lacks keeps this default. next_id numbers records and
    // next_user numbers accounts.
    m_state = {{"next_id", 100000}, {"next_user", 60001}, {"users", nlohmann::json::object()}, {"tokens", nlohmann::json::object()},
               {"revoked", nlohmann::json::object()}, {"comments", nlohmann::json::object()}, {"reports", nlohmann::json::array()},
               {"events", {{"total", 0}, {"by_name", nlohmann::json::object()}, {"recent", nlohmann::json::array()}}}};
    // The route table is filled here and handle only reads it, which is why handle can search it
    // before taking the lock.
    registerRoutes();
}

void Api::load()
{
    // Without a state file path everything lives in memory, and saveIfDirty likewise does nothing.
    if (m_opt.stateFile.empty())
        return;
    bool ok = false;
    std::string text = readFile(m_opt.stateFile, &ok);
    if (!ok)
        return;
    std::lock_guard lock(m_mutex);
    // Parsing with exceptions off gives a discarded value for bad text. That value is not an
    // object, so damaged JSON and JSON of the wrong shape take the same path below.
    nlohmann::json loaded = nlohmann::json::parse(text, nullptr, false);
    if (!loaded.is_object() || !loaded.contains("users")) {
        std::error_code ec;
        // The unusable file is moved aside before the server goes on, so that the next save does
        // not overwrite it. A failed rename is ignored.
        std::filesystem::rename(m_opt.stateFile, m_opt.stateFile + ".broken", ec);
        // The callback runs while m_mutex is held, here and in mobileGenerate, so it must not call
        // back into a method that takes the lock.
        if (m_opt.notice)
            m_opt.notice("state file unreadable, kept as " + m_opt.stateFile + ".broken; starting empty");
        return;
    }
    // Top-level members are replaced whole, not merged in depth: a saved "users" object takes the
    // place of the empty one.
    for (auto& [k, v] : loaded.items())
        m_state[k] = v;
    // The three indexes are not saved, so they are derived again from the accounts. A new way of
    // changing a device, phone number or invitation code must update the matching index as
    // createUser and mobileSignIn do.
    for (auto& [id, u] : m_state["users"].items()) {
        // Only guest accounts still tied to a device are found by device id. An account that took
        // a phone number has device_account false and is reached through the phone index instead.
        if (u.value("device_account", false))
            m_deviceIndex[u.value("device_uid", "")] = id;
        // The key is country code, a space, then the number; mobileSignIn must build it the same
        // way or a known number would get a second account.
        if (!u.value("mobile", "").empty())
            m_phoneIndex[u.value("country_code", "") + " " + u.value("mobile", "")] = id;
        m_inviteIndex[u.value("invite_code", "")] = id;
    }
}

bool Api::saveIfDirty()
{
    // The flag is cleared before the state is copied. A change that arrives in between sets it
    // again and costs one extra save; clearing it after the copy could lose that change. False
    // means either that there was nothing to save or that the write failed.
    if (m_opt.stateFile.empty() || !m_dirty.exchange(false))
        return false;
    std::string text;
    {
        std::lock_guard lock(m_mutex);
        // Only the conversion to text needs the lock. The file is written after the block ends, so
        // requests are not held up by the disk.
        text = m_state.dump(1);
    }
    return writeFileAtomic(m_opt.stateFile, text);
}

// Up to 8 characters become stars only. Longer text shows its first six characters and its length,
// so a 20-character value ends in "…(20)".
std::string Api::shortenSecret(const std::string& secret)
{
    if (secret.size() <= 8)
        return std::string(secret.size(), '*');
    return secret.substr(0, 6) + "…(" + std::to_string(secret.size()) + ")";
}

// One counter serves messages, history, collections, feedback, comments, invitations and upload
// names, so an id is not repeated between those kinds. It takes no lock, so the caller must hold
// m_mutex, and it returns text; callers that store a number parse it back.
std::string Api::newId()
{
    std::int64_t id = m_state["next_id"].get<std::int64_t>();
    m_state["next_id"] = id + 1;
    return std::to_string(id);
}

// ---- tokens and accounts ----

std::string Api::issueToken(const std::string& userId)
{
    // The token is the user id, 24 random hex digits and 24 digits of signature, joined by dots.
    // The random part gives each sign-in its own token, so one can be revoked while others of the
    // same account go on working. The user id must not contain a dot, because the check below cuts
    // at the first one.
    std::string payload = userId + "." + randomHex(12);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), m_secret.data(), static_cast<int>(m_secret.size()), reinterpret_cast<const unsigned char*>(payload.data()),
         payload.size(), mac, &len);
    // Only the first 12 bytes of the 32-byte SHA-256 result are kept. tokenSignatureValid must cut
    // at the same length.
    std::string token = payload + "." + hex(mac, 12);
    // This table serves revokeUser and the count in summary. It does not decide whether a token is
    // accepted; the signature and the revoked table do.
    m_state["tokens"][token] = userId;
    touch();
    return token;
}

// Splits at the last dot, signs the front part again with m_secret and compares the result with
// the rest. It needs no stored token, which lets tokens outlive a lost state. *userId is written
// only on success, and revocation is the caller's check.
bool Api::tokenSignatureValid(const std::string& token, std::string* userId) const
{
    size_t last = token.rfind('.');
    size_t first = token.find('.');
    // No dot, or only one, means a part is missing. Both searches then find nothing or the same
    // position.
    if (first == std::string::npos || last == first)
        return false;
    std::string payload = token.substr(0, last);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), m_secret.data(), static_cast<int>(m_secret.size()), reinterpret_cast<const unsigned char*>(payload.data()),
         payload.size(), mac, &len);
    if (token.substr(last + 1) != hex(mac, 12))
        return false;
    *userId = token.substr(0, first);
    return true;
}

// With an empty forcedId the account takes the next number; with a given one it is rebuilt under
// that id. The caller must hold the lock. The reference returned points into m_state["users"],
// whose map nodes stay in place while other accounts are added.
nlohmann::json& Api::createUser(const std::string& deviceUid, const std::string& forcedId, bool deviceAccount)
{
    std::int64_t next = m_state["next_user"].get<std::int64_t>();
    std::string id = forcedId;
    if (id.empty()) {
        id = std::to_string(next);
        m_state["next_user"] = next + 1;
    } else {
        std::int64_t forced = 0;
        // Moves the counter past a forced id so that it is not handed out again: with next at
        // 60001 and a forced 60010, the next new account gets 60011.
        if (parseInt64(forcedId, forced) && forced >= next)
            m_state["next_user"] = forced + 1;
    }
    std::int64_t numeric = 0;
    parseInt64(id, numeric);
    nlohmann::json u;
    u["id"] = id;
    u["device_uid"] = deviceUid;
    u["device_account"] = deviceAccount;
    u["mobile"] = "";
    u["country_code"] = "";
    u["avatar"] = numeric % MediaPool::avatarCount();
    // Distinct account numbers give distinct codes, since the number is only multiplied and
    // shifted. Account 60001 gives 60001 * 7 + 12345 = 432352, which base36 writes as "B008", so
    // the code is "VMB008".
    u["invite_code"] = "VM" + base36(numeric * 7 + 12345);
    u["parent_code"] = "";
    u["created_at"] = nowSeconds();
    u["login_at"] = nowSeconds();
    u["ad_free_until"] = 0;
    // The first value is text and the second a boolean; setUserConfig accepts both forms for
    // either option.
    u["config"] = {{"auto_skip_intro_outro", "1"}, {"auto_play_next", true}};
    u["marks"] = nlohmann::json::object();
    for (const char* list : {"history", "collections", "feedback", "messages", "invites"})
        u[list] = nlohmann::json::array();
    // The assignment copies u into the state. From here on changes must go through stored, as the
    // welcome message does, because a change to u would not be kept.
    nlohmann::json& stored = m_state["users"][id] = u;
    if (deviceAccount)
        m_deviceIndex[deviceUid] = id;
    m_inviteIndex[u["invite_code"].get<std::string>()] = id;
    addMessage(stored, "欢迎加入 Velmoro", "您的账号已创建，祝您观影愉快。");
    touch();
    return stored;
}

// For handlers that need an account. c.user is null when the request carried no token, and the 401
// thrown here is the one ApiError code that handle also uses as the response status.
nlohmann::json& Api::requireUser(Ctx& c)
{
    if (!c.user)
        throw ApiError(kUnauthorized, "请先登录");
    return *c.user;
}

// Inserts at the front, so the stored list runs from newest to oldest. It does not mark the state
// as changed; its callers do that when they finish.
void Api::addMessage(nlohmann::json& u, const std::string& title, const std::string& content)
{
    nlohmann::json m = {{"id", newId()}, {"time", nowSeconds()}, {"title", title}, {"content", content}};
    auto& list = listField(u, "messages");
    list.insert(list.begin(), m);
}

bool Api::adFree(const nlohmann::json& u) const { return u.value("ad_free_until", std::int64_t{0}) > nowSeconds(); }

// Removing the token from the table would not be enough, because handle accepts any token with a
// valid signature and lists it again. The entry under "revoked" is what blocks it. The result is 1
// whether or not the token was known.
int Api::revokeToken(const std::string& token)
{
    std::lock_guard lock(m_mutex);
    m_state["revoked"][token] = nowSeconds();
    m_state["tokens"].erase(token);
    touch();
    return 1;
}

int Api::revokeUser(const std::string& userId)
{
    std::lock_guard lock(m_mutex);
    // The matching tokens are gathered first, because erasing from the object while walking it
    // would invalidate the iterator. The search covers the tokens table, which issueToken and
    // handle fill, and the result is the number of tokens found there.
    std::vector<std::string> tokens;
    for (auto& [t, uid] : m_state["tokens"].items())
        if (uid == userId)
            tokens.push_back(t);
    for (const auto& t : tokens) {
        m_state["revoked"][t] = nowSeconds();
        m_state["tokens"].erase(t);
    }
    touch();
    return static_cast<int>(tokens.size());
}

Json Api::summary()
{
    std::lock_guard lock(m_mutex);
    Json s;
    s["users"] = m_state["users"].size();
    s["tokens"] = m_state["tokens"].size();
    s["revoked"] = m_state["revoked"].size();
    s["events"] = m_state["events"]["total"];
    s["titles"] = m_catalog.titles().size();
    return s;
}

// ---- dispatch ----

void Api::registerRoutes()
{
    // Paths are matched exactly and stand without the /Pc prefix, which appears only in the error
    // text. A handler must have the signature Json(Ctx&) to be listed, and it runs with m_mutex
    // held.
    m_routes = {
        {"/Authentication/Device/signIn", &Api::deviceSignIn},
        {"/Authentication/Device/signUp", &Api::deviceSignUp},
        {"/Mobile/generate", &Api::mobileGenerate},
        {"/Mobile/signIn", &Api::mobileSignIn},
        {"/AppUser/showOne", &Api::userShowOne},
        {"/Config/getUserConfig", &Api::getUserConfig},
        {"/Config/setUserConfig", &Api::setUserConfig},
        {"/UserHistory/index", &Api::historyIndex},
        {"/UserHistory/add", &Api::historyAdd},
        {"/UserHistory/delete", &Api::historyDelete},
        {"/UserCollect/newIndex", &Api::collectIndex},
        {"/UserCollect/add", &Api::collectAdd},
        {"/UserCollect/delete", &Api::collectDelete},
        {"/Config/getCopyright", &Api::copyright},
        {"/Config/getPcPermanentUrl", &Api::permanentUrl},
        {"/Resource/AppUser/inviteInfo", &Api::inviteInfoEndpoint},
        {"/Resource/AppUser/inviteRecord", &Api::inviteRecord},
        {"/Resource/AppUser/bindParentCode", &Api::bindParentCode},
        {"/FeedInfo/feedTag", &Api::feedTag},
        {"/FeedInfo/upload", &Api::feedUpload},
        {"/FeedInfo/addInfo", &Api::feedAdd},
        {"/FeedInfo/feedHistory", &Api::feedHistory},
        {"/UserInfo/getUserSys", &Api::userSys},
        {"/Config/GetList", &Api::configList},
        {"/Ad/playAdInfo", &Api::playAdInfo},
        {"/Ad/activityInfo", &Api::activityInfo},
        {"/Ad/barsPlayAdInfo", &Api::barsPlayAdInfo},
        {"/Ad/videoSideInfo", &Api::videoSideInfo},
        {"/Sensor/pushEvent", &Api::pushEvent},
        {"/VersionInfo/newIndex", &Api::versionInfo},
        {"/Resource/GetVodInfo", &Api::vodInfo},
        {"/Resource/GetOnePlayList", &Api::onePlayList},
        {"/Resource/VurlDetail/showOne", &Api::vurlShowOne},
        {"/Resource/vurlDetail", &Api::vurlDetail},
        {"/Resource/VodComment", &Api::vodComment},
        {"/Resource/VodComment/add", &Api::vodCommentAdd},
        {"/Resource/UserVod/editOrAddOne", &Api::userVodMarks},
        {"/Micro/GetList", &Api::microList},
        {"/Index/indexPid", &Api::indexPid},
        {"/Resource/ShortDramaChannel/showList", &Api::shortDramaChannels},
        {"/Index/CategoryList", &Api::categoryList},
        {"/Discover/GetIndex", &Api::discoverIndex},
        {"/Discover/GetList", &Api::discoverList},
        {"/Discover/GetSubCateList", &Api::discoverSubList},
        {"/Search/GetCondition", &Api::searchCondition},
        {"/Search/GetConditionList", &Api::searchList},
        {"/Category/GetModuleList", &Api::moduleList},
        {"/Category/GetChoiceList", &Api::choiceList},
        {"/Search/ShowHots", &Api::showHots},
        {"/AppUserReport/vodType", &Api::reportVodType},
        {"/AppUserReport/add", &Api::reportAdd},
    };
}

ApiResponse Api::handle(const ApiRequest& request)
{
    // The route is settled before the body is parsed, so an unknown path costs no parsing and
    // takes no lock.
    auto route = m_routes.find(request.path);
    if (route == m_routes.end())
        return {kNotFound, envelope(kNotFound, "接口不存在: /Pc" + request.path, nullptr)};

    Ctx c{request, Json::object(), nullptr, {}};
    // A multipart request is accepted only by the upload route and leaves c.body an empty object.
    // The JSON size limit does not apply to it; feedUpload checks the file against its own limit.
    if (request.multipart) {
        if (request.path != "/FeedInfo/upload")
            return {200, envelope(kBadRequest, "此接口只接受 JSON 请求体", nullptr)};
    } else if (request.body.size() > m_opt.maxJsonBody) {
        // The size is tested before parsing, so an oversized body is never turned into a JSON
        // tree.
        return {200, envelope(kTooLarge, "请求体过大 (上限 " + std::to_string(m_opt.maxJsonBody / 1024) + " KB)", nullptr)};
    } else if (!request.body.empty()) {
        c.body = Json::parse(request.body, nullptr, false);
        if (c.body.is_discarded())
            return {200, envelope(kBadRequest, "请求体不是有效的 JSON", nullptr)};
        // An empty body and a literal null both become an empty object, so handlers can look up
        // members without first checking the type.
        if (c.body.is_null())
            c.body = Json::object();
        if (!c.body.is_object())
            return {200, envelope(kBadRequest, "请求体必须是 JSON 对象", nullptr)};
    }

    // Held until the answer is built. It guards m_state, the indexes and the pending SMS codes, so
    // requests run their handlers one at a time.
    std::lock_guard lock(m_mutex);
    auto tokenIt = request.headers.find("token");
    // A request with no token, or an empty one, goes on as anonymous. One with a bad token is
    // refused here, even on routes that need no login.
    if (tokenIt != request.headers.end() && !tokenIt->second.empty()) {
        const std::string& token = tokenIt->second;
        std::string uid;
        // The revoked table is looked up separately because a revoked token still has a valid
        // signature.
        if (m_state["revoked"].contains(token) || !tokenSignatureValid(token, &uid))
            return {kUnauthorized, envelope(kUnauthorized, "登录已失效，请重新登录", nullptr)};
        auto& users = m_state["users"];
        // The id comes from a verified token, so the account is created again, empty, under the
        // same id. It is not a device account, so no device entry is added for it.
        if (!users.contains(uid))
            createUser("", uid, false); // a token from a run whose state was not kept
        // Lists a token that verified but is not in the table, so that revokeUser can find it
        // later.
        if (!m_state["tokens"].contains(token)) {
            m_state["tokens"][token] = uid;
            touch();
        }
        c.userId = uid;
        // Taken after createUser may have added the entry. The pointer leads into m_state and is
        // valid only while the lock is held.
        c.user = &users[uid];
    }

    try {
        // Nothing is rolled back when a handler throws, so a handler should finish its checks
        // before it changes the state.
        Json data = (this->*route->second)(c);
        // Handlers hand back either a bare payload or a whole envelope (when the message matters).
        if (data.is_object() && data.contains("__envelope"))
            return {200, data["__envelope"]};
        return {200, envelope(kOk, "success", std::move(data))};
    } catch (const ApiError& e) {
        // Expected refusals arrive here and show their own text. Apart from 401 they keep response
        // status 200, and the client reads the code in the body.
        return {e.code == kUnauthorized ? kUnauthorized : 200, envelope(e.code, e.what(), nullptr)};
    } catch (const std::exception& e) {
        // Catches the rest, such as a type error from the JSON library over an oddly shaped state
        // entry, and answers with code 500 in the body so that one bad record does not end the
        // server.
        return {200, envelope(500, std::string("服务内部错误: ") + e.what(), nullptr)};
    }
}

namespace {
// Wraps a finished envelope under the "__envelope" key, which handle unwraps. It is for answers
// whose msg should differ from "success"; data is null unless given.
Json withMessage(const std::string& msg, Json data = nullptr)
{
    return Json{{"__envelope", envelope(kOk, msg, std::move(data))}};
}
} // namespace

// ---- sessions ----

Json Api::deviceSignIn(Ctx& c)
{
    expectConst(c.body, "phone_type", 6);
    std::string uid = reqText(c.body, "uid");
    auto it = m_deviceIndex.find(uid);
    // Besides the index the account itself must exist. An unknown device gets 403 in the body, and
    // deviceSignUp is the call that creates an account for it.
    if (it == m_deviceIndex.end() || !m_state["users"].contains(it->second))
        throw ApiError(kForbidden, "设备未注册");
    nlohmann::json& u = m_state["users"][it->second];
    // Needs no touch() of its own, since issueToken calls it on the next line.
    u["login_at"] = nowSeconds();
    return Json{{"token", issueToken(it->second)}, {"id", it->second}};
}

Json Api::deviceSignUp(Ctx& c)
{
    expectConst(c.body, "phone_type", 6);
    std::string uid = reqText(c.body, "uid");
    auto it = m_deviceIndex.find(uid);
    // Signing up twice with the same uid returns the existing account with a fresh token, so a
    // client may safely repeat the call.
    std::string id = it != m_deviceIndex.end() ? it->second : createUser(uid, "", true)["id"].get<std::string>();
    return Json{{"token", issueToken(id)}, {"id", id}};
}

Json Api::mobileGenerate(Ctx& c)
{
    std::string number = reqText(c.body, "number");
    std::string code = reqText(c.body, "code");
    if (number.size() < 5 || number.size() > 16 || !std::all_of(number.begin(), number.end(), ::isdigit))
        throw ApiError(kBadRequest, "手机号格式不正确");
    // Three random bytes give 0 to 16777215; the remainder and the offset bring that to 100000 to
    // 999999, so the code has six digits. For example 1000000 % 900000 + 100000 = 200000.
    std::string sms = std::to_string(100000 + std::stoul(randomHex(3), nullptr, 16) % 900000);
    // Valid for 300 seconds, and a second request for the same number replaces the first code. The
    // codes are kept outside m_state, so they are not saved and end with the process.
    m_smsCodes[code + " " + number] = {sms, nowSeconds() + 300};
    // The notice callback is how the code leaves the server: the number is masked but the code is
    // shown in full.
    if (m_opt.notice)
        m_opt.notice("SMS code for " + code + " " + maskPhone(number) + ": " + sms);
    return withMessage("验证码已发送");
}

Json Api::mobileSignIn(Ctx& c)
{
    auto header = c.req.headers.find("phone-code");
    if (header == c.req.headers.end() || header->second != kPhoneCode)
        throw ApiError(kBadRequest, "缺少或错误的请求头 phone-code");
    std::string number = reqText(c.body, "number");
    std::string code = reqText(c.body, "code");
    std::string passcode = reqText(c.body, "passcode");
    expectConst(c.body, "phone_type", 6);
    std::string deviceKey = optText(c.body, "new_key").value_or("");
    if (number.empty() || !std::all_of(number.begin(), number.end(), ::isdigit))
        throw ApiError(kBadRequest, "手机号格式不正确");

    std::string phoneKey = code + " " + number;
    // When a fixed code is configured, it is accepted for any number without a prior
    // mobileGenerate. An empty setting turns this off.
    bool accepted = !m_opt.smsCode.empty() && passcode == m_opt.smsCode;
    auto sent = m_smsCodes.find(phoneKey);
    // A sent code must match and not have run out, and it works once because it is erased on use.
    // When the fixed code matched, a pending one is left alone.
    if (!accepted && sent != m_smsCodes.end() && sent->second.first == passcode && sent->second.second >= nowSeconds()) {
        accepted = true;
        m_smsCodes.erase(sent);
    }
    if (!accepted)
        throw ApiError(kBadRequest, "验证码错误或已过期");

    std::string id;
    auto known = m_phoneIndex.find(phoneKey);
    // A number seen before signs in to its own account. Data of the guest account that asked is
    // not moved over in this case.
    if (known != m_phoneIndex.end()) {
        id = known->second;
    } else {
        // The first login of a number turns the asking device account into the phone account,
        // keeping its data; the device itself then starts over as a new guest after a sign-out.
        nlohmann::json* u = (c.user && c.user->value("mobile", "").empty()) ? c.user : nullptr;
        // Without a signed-in account, or when that account already has a number, a new account is
        // made, so an existing number is never overwritten.
        if (!u)
            u = &createUser("", "", false);
        id = (*u)["id"].get<std::string>();
        if ((*u).value("device_account", false)) {
            auto dev = m_deviceIndex.find((*u).value("device_uid", ""));
            // The entry is removed only if it still points at this account. After that
            // deviceSignIn answers 403 for the device, and a new sign-up creates a separate guest.
            if (dev != m_deviceIndex.end() && dev->second == id)
                m_deviceIndex.erase(dev);
            (*u)["device_account"] = false;
        }
        (*u)["mobile"] = number;
        (*u)["country_code"] = code;
        if (!deviceKey.empty())
            (*u)["device_uid"] = deviceKey;
        m_phoneIndex[phoneKey] = id;
        // A few earlier invitations, so the invite page has something to show.
        auto& invites = listField(*u, "invites");
        std::int64_t t = nowSeconds();
        // Stored oldest first, the order inviteRecord relies on for its running count. Two of the
        // three are successes, so inviteInfo shows a total of 2 and "1" left to the next reward,
        // and the next real invitation earns it.
        invites.push_back({{"record_id", newId()}, {"type", "success"}, {"time", t - 20 * 86400}, {"reward_days", 0}, {"rewarded", 0}, {"code", "VM3K9Q"}, {"desc", ""}});
        invites.push_back({{"record_id", newId()}, {"type", "failed"}, {"time", t - 12 * 86400}, {"reward_days", 0}, {"rewarded", 0}, {"code", ""}, {"desc", "该设备已被邀请过"}});
        invites.push_back({{"record_id", newId()}, {"type", "success"}, {"time", t - 5 * 86400}, {"reward_days", 0}, {"rewarded", 0}, {"code", "VM7TX2"}, {"desc", ""}});
        addMessage(*u, "手机号绑定成功", "您的账号已绑定手机号 " + maskPhone(number) + "，可以收藏、评论与邀请好友了。");
    }
    // Both branches meet here, so a known and a new phone account get the login time and a new
    // token alike. The token is for id, which may differ from the account that sent the request.
    m_state["users"][id]["login_at"] = nowSeconds();
    touch();
    return withMessage("登录成功", Json{{"token", issueToken(id)}, {"id", id}});
}

// Builds the public profile from the stored account, turning most counts and flags into text. It
// only reads the account, going through listOf so that missing lists count as empty.
Json Api::userRecord(const nlohmann::json& u) const
{
    std::string mobile = u.value("mobile", "");
    std::int64_t adFreeUntil = u.value("ad_free_until", std::int64_t{0});
    // The VIP fields are not stored; they follow from the end of the ad-free period, so the status
    // lapses without any write.
    bool vip = adFreeUntil > nowSeconds();
    int invited = 0;
    // The comparison yields 0 or 1 and is added as a number, so only invitations of type "success"
    // are counted.
    for (const auto& r : listOf(u, "invites"))
        invited += r.value("type", "") == "success";
    int replied = 0;
    for (const auto& f : listOf(u, "feedback"))
        replied += nowSeconds() - f.value("created_at", std::int64_t{0}) >= kFeedbackReplyDelay;
    Json j;
    j["id"] = u.value("id", "");
    j["vip_time"] = vip ? std::to_string(adFreeUntil) : "";
    j["vip_datetime"] = vip ? localDateTime(adFreeUntil) : "";
    // Shows the last four digits of the number, or all of it when it is no longer than that.
    // Guests have no number and get an empty name, which vodCommentAdd replaces.
    j["username"] = mobile.empty() ? "" : "用户" + mobile.substr(mobile.size() > 4 ? mobile.size() - 4 : 0);
    j["pic"] = m_catalog.mediaUrl(MediaPool::avatar(u.value("avatar", 0)));
    j["country_code"] = u.value("country_code", "");
    j["mobile"] = mobile.empty() ? "" : maskPhone(mobile);
    j["code_number"] = std::to_string(invited);
    j["share_num"] = std::to_string(invited);
    j["share_total_num"] = std::to_string(invited);
    j["follow_num"] = "0";
    j["collect_num"] = std::to_string(listOf(u, "collections").size());
    j["up_num"] = "0";
    j["add_datetime"] = localDateTime(u.value("created_at", std::int64_t{0}));
    j["login_datetime"] = localDateTime(u.value("login_at", std::int64_t{0}));
    j["vipType"] = vip ? 1 : 0;
    j["vip"] = vip ? 1 : 0;
    j["code"] = u.value("invite_code", "");
    j["new_device_id"] = u.value("device_uid", "");
    j["state"] = "1";
    j["signature"] = nullptr;
    // Personal and system messages together, which matches the length of the list built by
    // messagesFor.
    j["system_message"] = std::to_string(listOf(u, "messages").size() + m_catalog.systemMessages().size());
    j["feedback_message"] = std::to_string(replied);
    j["app_user_mobile"] = mobile.empty() ? Json(nullptr) : Json(maskPhone(mobile));
    return j;
}

Json Api::userShowOne(Ctx& c) { return userRecord(requireUser(c)); }

// ---- preferences ----

Json Api::getUserConfig(Ctx& c) { return Json(requireUser(c)["config"]); }

Json Api::setUserConfig(Ctx& c)
{
    nlohmann::json& u = requireUser(c);
    const Json* configs = member(c.body, "configs");
    if (!configs)
        missing("configs");
    Json value = *configs;
    if (value.is_string()) // tolerate the record written as JSON text
        value = Json::parse(value.get<std::string>(), nullptr, false);
    if (!value.is_object())
        throw ApiError(kBadRequest, "参数类型错误: configs 应为 JSON 对象");
    // Options are gathered in a copy and stored only after all have passed, so one unknown name or
    // bad value leaves the saved settings as they were. Options not mentioned keep their value.
    nlohmann::json merged = u["config"].is_object() ? u["config"] : nlohmann::json::object();
    for (auto& [k, v] : value.items()) {
        if (k != "auto_skip_intro_outro" && k != "auto_play_next")
            throw ApiError(kBadRequest, "未知的配置项: " + k);
        if (!v.is_boolean() && !v.is_number_integer() && !v.is_string())
            throw ApiError(kBadRequest, "配置项 " + k + " 的值类型错误");
        merged[k] = nlohmann::json(v);
    }
    u["config"] = merged;
    touch();
    return withMessage("保存成功");
}

// ---- history ----

Json Api::historyIndex(Ctx& c)
{
    nlohmann::json& u = requireUser(c);
    int page = pageArg(c.body, "page", 1, 100000);
    int limit = pageArg(c.body, "limit", 20, 1000);
    const auto& list = listField(u, "history");
    Json out = Json::array();
    // Goes on past entries whose title is no longer in the catalogue, so a page is filled from
    // later entries, while total counts the stored list including those entries.
    for (size_t i = static_cast<size_t>(page - 1) * static_cast<size_t>(limit); i < list.size() && out.size() < static_cast<size_t>(limit); ++i) {
        const auto& h = list[i];
        const Title* t = m_catalog.title(h["vod_id"].get<std::int64_t>());
        if (!t)
            continue;
        std::int64_t now = h.value("nowtime", std::int64_t{0});
        std::int64_t total = h.value("totaltime", std::int64_t{0});
        Json j;
        j["id"] = h["id"].get<std::string>();
        j["vod_id"] = std::to_string(t->id);
        j["vod_name"] = t->name;
        j["vod_pic"] = t->pic;
        j["vod_type"] = t->tId;
        // The title may be stored as null, and reading a null as text through value() would throw,
        // hence the type test.
        j["play_title"] = h["play_title"].is_string() ? Json(h["play_title"].get<std::string>()) : Json(nullptr);
        j["play_url"] = h.value("play_url", "");
        // Whole percent, rounded down and capped at 100: 30 of 120 seconds gives "25%". A total of
        // zero gives "0%" and avoids dividing by zero.
        j["play_degree"] = total > 0 ? std::to_string(std::min<std::int64_t>(100, now * 100 / total)) + "%" : "0%";
        j["nowtime"] = std::to_string(now);
        j["episode"] = h.value("episode", "");
        j["totaltime"] = std::to_string(total);
        j["t_id"] = std::to_string(t->tId);
        j["vurl_id"] = h.value("vurl_id", 0);
        j["vod"] = m_catalog.historyVodSummary(*t);
        out.push_back(j);
    }
    return Json{{"list", out}, {"total", list.size()}, {"page", page}, {"limit", limit}};
}

Json Api::historyAdd(Ctx& c)
{
    nlohmann::json& u = requireUser(c);
    expectConst(c.body, "app_id", 1);
    expectConst(c.body, "phone_type", 6);
    std::int64_t vodId = reqInt(c.body, "vod_id");
    std::int64_t total = reqInt(c.body, "totaltime");
    std::int64_t now = reqInt(c.body, "nowtime");
    std::int64_t vurlId = reqInt(c.body, "vurl_id");
    std::string episode = reqText(c.body, "episode");
    std::optional<std::string> title = optText(c.body, "play_title");
    std::string playUrl = optText(c.body, "play_url").value_or("");
    if (total < 0 || now < 0)
        throw ApiError(kBadRequest, "参数错误: 时间不能为负数");
    const Title* owner = nullptr;
    if (!m_catalog.title(vodId))
        throw ApiError(kNotFound, "视频不存在");
    // The episode must exist and also belong to the given video. episode fills owner when it finds
    // one, so the null check has to come first.
    if (!m_catalog.episode(vurlId, &owner) || owner->id != vodId)
        throw ApiError(kNotFound, "剧集不存在");

    // One record per video, most recent first: the episode watched last wins.
    auto& list = listField(u, "history");
    nlohmann::json record;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)["vod_id"] == vodId) {
            // Copying the old entry keeps its id, so a client holding that id can still delete the
            // record after the video is watched again. The loop must stop after the erase, which
            // invalidates the iterator.
            record = *it;
            list.erase(it);
            break;
        }
    }
    if (record.is_null())
        record["id"] = newId();
    record["vod_id"] = vodId;
    record["vurl_id"] = vurlId;
    record["episode"] = episode;
    record["nowtime"] = now;
    record["totaltime"] = total;
    record["play_title"] = title ? nlohmann::json(*title) : nlohmann::json(nullptr);
    record["play_url"] = playUrl;
    record["updated_at"] = nowSeconds();
    list.insert(list.begin(), record);
    // Keeps the 200 most recent videos; as new entries go to the front, the ones cut off are the
    // oldest.
    if (list.size() > 200)
        list.erase(list.begin() + 200, list.end());
    touch();
    return withMessage("记录成功");
}

Json Api::historyDelete(Ctx& c)
{
    nlohmann::json& u = requireUser(c);
    auto ids = idList(c.body, "ids");
    auto& list = listField(u, "history");
    size_t before = list.size();
    for (auto id : ids) {
        // History ids are stored as text, so the number is converted before comparing. In
        // collections the ids are numbers and are compared directly.
        std::string key = std::to_string(id);
        for (auto it = list.begin(); it != list.end(); ++it)
            if ((*it)["id"] == key) {
                list.erase(it);
                break;
            }
    }
    // Ids that match nothing are passed over. The call fails only when not one entry was removed,
    // which the list length shows.
    if (list.size() == before)
        throw ApiError(kNotFound, "记录不存在");
    touch();
    return withMessage("删除成功");
}

// ---- collections ----

Json Api::collectIndex(Ctx& c)
{
    nlohmann::json& u = requireUser(c);
    std::int64_t kind = reqInt(c.body, "t_id");
    int page = pageArg(c.body, "page", 1, 100000);
    int pageSize = pageArg(c.body, "page_size", 20, 10000);
    std::vector<Json> items;
    for (const auto& r : listField(u, "collections")) {
        // Filtering comes before paging, so total and total_page count only entries of the
        // requested kind whose title still exists.
        if (r["t_id"] != kind)
            continue;
        const Title* t = m_catalog.title(r["vod_id"].get<std::int64_t>());
        if (!t)
            continue;
        const Json item = m_catalog.collectionItem(*t);
        // The documented key order: id, vod_id, addtime, then the video's fields.
        Json ordered;
        // The id is a JSON number here, unlike the text ids in the history list.
        ordered["id"] = r["id"].get<std::int64_t>();
        ordered["vod_id"] = item["vod_id"];
        ordered["addtime"] = r["addtime"].get<std::int64_t>();
        for (const char* k : {"vod_pic", "vod_name", "vod_total", "vod_scroe", "vod_continu", "d_type", "new_continue"})
            ordered[k] = item[k];
        ordered["t_id"] = kind;
        ordered["is_end"] = item["is_end"];
        items.push_back(ordered);
    }
    Json list = Json::array();
    size_t from = static_cast<size_t>(page - 1) * static_cast<size_t>(pageSize);
    for (size_t i = from; i < items.size() && i < from + static_cast<size_t>(pageSize); ++i)
        list.push_back(items[i]);
    int total = static_cast<int>(items.size());
    Json data;
    data["total"] = total;
    // Rounds up: 41 entries at 20 per page give (41 + 19) / 20 = 3, and an empty list gives 0.
    data["total_page"] = (total + pageSize - 1) / pageSize;
    data["list"] = list;
    data["page"] = page;
    data["page_size"] = pageSize;
    return data;
}

Json Api::collectAdd(Ctx& c)
{
    nlohmann::json& u = requireUser(c);
    expectConst(c.body, "app_id", 1);
    expectConst(c.body, "phone_type", 6);
    std::int64_t vodId = reqInt(c.body, "vod_id");
    const Title* t = m_catalog.title(vodId);
    if (!t)
        throw ApiError(kNotFound, "视频不存在");
    std::int64_t kind = t->tId;
    // The client may file a video under another kind, but only one from this list; other numbers
    // are silently ignored and the title's own kind is used.
    if (auto given = optInt(c.body, "type"); given && (*given == 1 || *given == 2 || *given == 3 || *given == 4 || *given == 64))
        kind = *given;
    auto& list = listField(u, "collections");
    for (const auto& r : list)
        if (r["vod_id"] == vodId)
            return withMessage("已在收藏夹中");
    std::int64_t id = 0;
    // The id is turned into a number before it is stored, because collectIndex reads it as one and
    // collectDelete compares it with one.
    parseInt64(newId(), id);
    list.insert(list.begin(), nlohmann::json{{"id", id}, {"vod_id", vodId}, {"t_id", kind}, {"addtime", nowSeconds()}});
    touch();
    return withMessage("收藏成功");
}

Json Api::collectDelete(Ctx& c)
{
    nlohmann::json& u = requireUser(c);
    auto ids = idList(c.body, "ids");
    auto& list = listField(u, "collections");
    size_t before = list.size();
    for (auto id : ids)
        for (auto it = list.begin(); it != list.end(); ++it)
            if ((*it)["id"] == id) {
                list.erase(it);
                break;
            }
    if (list.size() == before)
        throw ApiError(kNotFound, "收藏记录不存在");
    touch();
    return withMessage("已取消收藏");
}

Json Api::copyright(Ctx&)
{
    return Json{{"copyright", "Copyright © 2025 Velmoro 演示服务 · 本地开发环境 · 所有影视内容均为测试素材"}};
}

Json Api::permanentUrl(Ctx&) { return Json{{"pc_url", m_catalog.mediaBase() + "/home"}}; }

// ---- invitations ----

Json Api::inviteInfo(const nlohmann::json& u) const
{
    int invited = 0;
    int rewards = 0;
    for (const auto& r : listOf(u, "invites")) {
        invited += r.value("type", "") == "success";
        rewards += r.value("rewarded", 0) == 1;
    }
    std::string code = u.value("invite_code", "");
    Json j;
    j["invite_code"] = code;
    j["invited_total"] = invited;
    // Five successes give 3 - 5 % 3 = 1. Right after a reward, at six, the result is 3, so it
    // never shows 0.
    j["remain_to_next_reward"] = std::to_string(kInviteUnit - invited % kInviteUnit);
    j["invite_unit"] = kInviteUnit;
    j["reward_days_per_unit"] = std::to_string(kRewardDays);
    // Counts the entries flagged when bindParentCode granted a reward, not the total divided by
    // three. The sample entries carry no flag and so do not add to it.
    j["ad_free_reward_count"] = rewards;
    j["share_url"] = m_catalog.mediaBase() + "/invite?vlinviteCode=" + code;
    j["pc_share_image_url"] = m_catalog.mediaUrl("misc/invite_poster.jpg");
    j["rule_content"] = "<p>1. 每成功邀请 <b>" + std::to_string(kInviteUnit) + "</b> 位好友，即可获得 <b>" + std::to_string(kRewardDays) +
                        "</b> 天免广告特权。</p><p>2. 好友需在新设备上安装并绑定您的邀请码。</p><p>3. 同一设备只能被邀请一次。</p>";
    j["pc_share_bg_url"] = m_catalog.mediaUrl("misc/invite_bg.jpg");
    j["force_bind_phone"] = "0";
    j["ad_free_switch"] = 1;
    return j;
}

Json Api::inviteInfoEndpoint(Ctx& c) { return inviteInfo(requireUser(c)); }

Json Api::inviteRecord(Ctx& c)
{
    nlohmann::json& u = requireUser(c);
    int page = pageArg(c.body, "page", 1, 100000);
    int pageSize = pageArg(c.body, "page_size", 10, 1000);
    const auto& all = listField(u, "invites");
    // Newest first; the cumulative count follows the order of binding.
    std::vector<Json> records;
    // The running count needs the stored order, oldest first. The list is turned round only
    // afterwards, so the newest entry comes first and carries the highest count.
    int cumulative = 0;
    for (const auto& r : all) {
        cumulative += r.value("type", "") == "success";
        Json j;
        j["record_id"] = r["record_id"];
        j["record_type"] = r.value("type", "failed");
        // The time is a number for the first, third and later odd entries and text for the ones
        // between, so a client reading the list meets both forms.
        j["install_time"] = records.size() % 2 ? Json(std::to_string(r.value("time", std::int64_t{0}))) : Json(r.value("time", std::int64_t{0}));
        j["cumulative_invited"] = cumulative;
        j["reward_days"] = r.value("reward_days", 0);
        j["is_rewarded"] = r.value("rewarded", 0);
        j["invite_code"] = r.value("code", "");
        j["reward_desc"] = r.value("desc", "");
        records.push_back(j);
    }
    std::reverse(records.begin(), records.end());
    Json list = Json::array();
    size_t from = static_cast<size_t>(page - 1) * static_cast<size_t>(pageSize);
    for (size_t i = from; i < records.size() && i < from + static_cast<size_t>(pageSize); ++i)
        list.push_back(records[i]);
    return Json{{"list", list}, {"total", records.size()}, {"page", page}, {"page_size", std::to_string(pageSize)}};
}

Json Api::bindParentCode(Ctx& c)
{
    nlohmann::json& u = requireUser(c);
    std::string code = reqText(c.body, "parent_code");
    code.erase(std::remove_if(code.begin(), code.end(), ::isspace), code.end());
    // Codes are generated in capitals, so after removing white space "vm b008" finds "VMB008".
    std::transform(code.begin(), code.end(), code.begin(), ::toupper);
    if (code.empty())
        throw ApiError(kBadRequest, "请输入好友邀请码");
    // The parent code can be set once; the test reads the stored value, so it also holds after a
    // restart with a saved state.
    if (!u.value("parent_code", "").empty())
        throw ApiError(kBadRequest, "您已绑定过邀请码");
    // Refusing the own code also ensures that u and inviter below are two different accounts.
    if (code == u.value("invite_code", ""))
        throw ApiError(kBadRequest, "不能绑定自己的邀请码");
    auto it = m_inviteIndex.find(code);
    if (it == m_inviteIndex.end() || !m_state["users"].contains(it->second))
        throw ApiError(kNotFound, "邀请码不存在");
    nlohmann::json& inviter = m_state["users"][it->second];
    u["parent_code"] = code;

    auto& invites = listField(inviter, "invites");
    // Starts at 1 to include the invitation being added. With two earlier successes it reaches 3,
    // and 3 % 3 == 0 grants the reward.
    int invited = 1;
    for (const auto& r : invites)
        invited += r.value("type", "") == "success";
    bool reward = invited % kInviteUnit == 0;
    invites.push_back({{"record_id", newId()}, {"type", "success"}, {"time", nowSeconds()}, {"reward_days", reward ? kRewardDays : 0},
                       {"rewarded", reward ? 1 : 0}, {"code", u.value("invite_code", "")}, {"desc", ""}});
    if (reward) {
        // Extends from the later of now and the current end, so a reward earned during a running
        // period adds seven full days to it instead of cutting it short.
        std::int64_t base = std::max(nowSeconds(), inviter.value("ad_free_until", std::int64_t{0}));
        inviter["ad_free_until"] = base + kRewardDays * 86400L;
        addMessage(inviter, "获得免广告奖励", "您已成功邀请 " + std::to_string(invited) + " 位好友，获得 " + std::to_string(kRewardDays) + " 天免广告特权。");
    } else {
        addMessage(inviter, "好友接受了邀请", "又一位好友绑定了您的邀请码，再邀请 " + std::to_string(kInviteUnit - invited % kInviteUnit) + " 位即可获得奖励。");
    }
    addMessage(u, "邀请码绑定成功", "您已绑定好友的邀请码 " + code + "。");
    touch();
    return withMessage("绑定成功");
}

// ---- feedback and messages ----

Json Api::feedTag(Ctx&) { return m_catalog.feedbackTags(); }

Json Api::feedUpload(Ctx& c)
{
    nlohmann::json& u = requireUser(c);
    // When several files arrive under the field name "pic", the last one is used. The pointer
    // leads into the request, which outlives this call.
    const UploadedFile* pic = nullptr;
    for (const auto& f : c.req.files)
        if (f.field == "pic")
            pic = &f;
    if (!c.req.multipart || !pic)
        throw ApiError(kBadRequest, "缺少文件: pic (multipart/form-data)");
    if (pic->content.empty())
        throw ApiError(kBadRequest, "文件为空");
    if (pic->content.size() > m_opt.maxUpload)
        throw ApiError(kTooLarge, "文件过大 (上限 " + std::to_string(m_opt.maxUpload / 1024 / 1024) + " MB)");
    // The extension is taken from the client's file name only if it is one of the listed picture
    // types, compared in lower case: "a.JPG" gives ".jpg", anything else ".bin". The content is
    // not examined.
    std::string ext = ".bin";
    size_t dot = pic->filename.rfind('.');
    if (dot != std::string::npos) {
        std::string e = pic->filename.substr(dot);
        std::transform(e.begin(), e.end(), e.begin(), ::tolower);
        if (e == ".png" || e == ".jpg" || e == ".jpeg" || e == ".gif" || e == ".webp" || e == ".bmp")
            ext = e;
    }
    // The stored name is made from the user id and a new id, so two uploads of the same file do
    // not collide and no other part of the client's name reaches the path.
    std::string name = u["id"].get<std::string>() + "-" + newId() + ext;
    if (!writeFileAtomic(m_uploadsDir + "/" + name, pic->content))
        throw ApiError(500, "保存文件失败");
    return Json{{"url_pic", m_catalog.mediaBase() + "/uploads/" + name}};
}

Json Api::feedAdd(Ctx& c)
{
    nlohmann::json& u = requireUser(c);
    std::string tagId = [&] {
        const Json* v = member(c.body, "tag_id");
        if (!v || v->is_null())
            missing("tag_id");
        // A numeric tag is stored as text, so that the saved field has one type.
        if (v->is_number_integer())
            return std::to_string(v->get<std::int64_t>());
        if (v->is_string())
            return v->get<std::string>();
        throw ApiError(kBadRequest, "参数类型错误: tag_id 应为字符串或整数");
    }();
    std::string tag = reqText(c.body, "tag");
    std::string content = reqText(c.body, "feed_cont");
    if (content.empty())
        throw ApiError(kBadRequest, "请填写反馈内容");
    // The limit is counted by utf8Length, not by the byte size of the string.
    if (utf8Length(content) > 500)
        throw ApiError(kBadRequest, "反馈内容过长");
    nlohmann::json f;
    f["id"] = newId();
    f["tag_id"] = tagId;
    f["tag_name"] = tag;
    f["feed_cont"] = content;
    f["contact"] = optText(c.body, "contact_number").value_or("");
    f["pic"] = optText(c.body, "feed_pic").value_or("");
    f["version"] = optText(c.body, "version_id").value_or("");
    f["app_name"] = optText(c.body, "app_name").value_or("");
    f["created_at"] = nowSeconds();
    listField(u, "feedback").insert(listField(u, "feedback").begin(), f);
    touch();
    return withMessage("反馈成功");
}

Json Api::feedHistory(Ctx& c)
{
    nlohmann::json& u = requireUser(c);
    Json list = Json::array();
    std::int64_t now = nowSeconds();
    // Entries were inserted at the front, so the answer runs from newest to oldest. The reply is
    // worked out from the age at each call and nothing is stored: an entry made at second 1000 is
    // open at 1029 and answered from 1030 on, with 1030 as its reply time.
    for (const auto& f : listField(u, "feedback")) {
        std::int64_t created = f.value("created_at", std::int64_t{0});
        // The support team "answers" half a minute later.
        bool replied = now - created >= kFeedbackReplyDelay;
        Json j;
        j["id"] = f["id"].get<std::string>();
        j["user_id"] = u["id"].get<std::string>();
        j["status"] = replied ? "1" : "0";
        j["tag_name"] = f.value("tag_name", "");
        j["add_time"] = localDateTime(created);
        j["save_time"] = replied ? Json(localDateTime(created + kFeedbackReplyDelay)) : Json(nullptr);
        j["feed_cont"] = f.value("feed_cont", "");
        j["feed_back"] = replied ? Json("感谢您的反馈！我们已记录「" + f.value("tag_name", "") + "」相关问题，会在后续版本中改进。") : Json(nullptr);
        list.push_back(j);
    }
    return list;
}

// Joins the user's own messages with the catalogue's system messages, sorted newest first. The
// whole list is built each time and userSys cuts the page out of it.
Json Api::messagesFor(const nlohmann::json& u) const
{
    std::vector<Json> all;
    for (const auto& m : listOf(u, "messages")) {
        Json j;
        j["id"] = m.value("id", "");
        j["sys_time"] = m.value("time", std::int64_t{0});
        j["sys_title"] = m.value("title", "");
        j["sys_content"] = m.value("content", "");
        j["is_user"] = 1;
        std::int64_t uid = 0;
        parseInt64(u.value("id", ""), uid);
        j["related_app_user_id"] = uid;
        j["other_id"] = nullptr;
        j["type"] = "user";
        j["sys_end_name"] = "";
        j["sys_end_url"] = "";
        all.push_back(j);
    }
    for (const auto& m : m_catalog.systemMessages())
        all.push_back(m);
    // sys_time may be a number or decimal text, so both are brought to a number before comparing.
    // Text that does not start with a number leaves 0 and sorts to the end.
    auto timeOf = [](const Json& j) {
        std::int64_t t = 0;
        if (j["sys_time"].is_number_integer())
            t = j["sys_time"].get<std::int64_t>();
        else
            parseInt64(j["sys_time"].get<std::string>(), t);
        return t;
    };
    // The stable sort keeps the order of equal times, so a personal message stays ahead of a
    // system message from the same second.
    std::stable_sort(all.begin(), all.end(), [&](const Json& a, const Json& b) { return timeOf(a) > timeOf(b); });
    Json list = Json::array();
    for (auto& j : all)
        list.push_back(std::move(j));
    return list;
}

Json Api::userSys(Ctx& c)
{
    nlohmann::json& u = requireUser(c);
    expectConst(c.body, "app_id", 1);
    expectConst(c.body, "phone_type", 6);
    int page = pageArg(c.body, "page", 1, 100000);
    int limit = pageArg(c.body, "limit", 20, 1000);
    Json all = messagesFor(u);
    Json list = Json::array();
    // A page beyond the end gives an empty list, not an error, and total still reports the full
    // count.
    for (size_t i = static_cast<size_t>(page - 1) * static_cast<size_t>(limit); i < all.size() && list.size() < static_cast<size_t>(limit); ++i)
        list.push_back(all[i]);
    return Json{{"list", list}, {"total", all.size()}, {"page", page}};
}

// ---- configuration, ads, analytics, version ----

Json Api::configList(Ctx&) { return m_catalog.systemConfig(); }

Json Api::playAdInfo(Ctx& c)
{
    expectConst(c.body, "phone_type", 6);
    expectConst(c.body, "app_id", 1);
    // No login is needed here. An account inside its ad-free period gets empty lists, and everyone
    // else, anonymous requests included, gets the catalogue's advertisements; the three handlers
    // below follow the same rule.
    if (c.user && adFree(*c.user))
        return Json{{"vodDetailPopData", Json::array()}, {"play", Json::array()}, {"stop", Json::array()}, {"card", Json::array()}};
    return m_catalog.playAds();
}

Json Api::activityInfo(Ctx& c)
{
    expectConst(c.body, "phone_type", 6);
    expectConst(c.body, "app_id", 1);
    if (c.user && adFree(*c.user))
        return Json{{"ad_status", 0}, {"list", Json::array()}};
    return m_catalog.activityAds();
}

Json Api::barsPlayAdInfo(Ctx& c)
{
    expectConst(c.body, "phone_type", 6);
    expectConst(c.body, "app_id", 1);
    if (c.user && adFree(*c.user)) {
        // The ad-free answer keeps the ad_info object and sets each listed field to null, instead
        // of leaving the object out.
        Json empty;
        for (const char* k : {"pid", "type", "ad_pic", "ios_url", "android_url", "order_num", "id", "phone_type", "target_users",
                              "count_down_time", "extra", "version_min", "version_max", "ad_location", "web_url"})
            empty[k] = nullptr;
        return Json{{"ad_info", empty}};
    }
    return m_catalog.barAd();
}

Json Api::videoSideInfo(Ctx& c)
{
    expectConst(c.body, "phone_type", 6);
    expectConst(c.body, "app_id", 1);
    if (c.user && adFree(*c.user))
        return Json{{"videoSideData", Json::array()}};
    return m_catalog.sideAds();
}

Json Api::pushEvent(Ctx& c)
{
    std::string event = reqText(c.body, "event");
    std::string phoneKey = reqText(c.body, "phone_key");
    const Json* props = member(c.body, "properties");
    if (!props || props->is_null())
        missing("properties");
    // The properties must be a JSON object written as text. An object sent directly is refused, so
    // a client that forgets to encode it learns of it.
    if (!props->is_string())
        throw ApiError(kBadRequest, "参数类型错误: properties 应为 JSON 文本 (字符串)，不是对象");
    Json parsed = Json::parse(props->get<std::string>(), nullptr, false);
    if (!parsed.is_object())
        throw ApiError(kBadRequest, "参数格式错误: properties 不是 JSON 对象文本");
    if (event.empty())
        throw ApiError(kBadRequest, "参数错误: event 不能为空");
    // All checks are done by this point, so a refused event changes no counter. No account is
    // required.
    auto& events = m_state["events"];
    events["total"] = events["total"].get<std::int64_t>() + 1;
    auto& byName = events["by_name"][event];
    // A name seen for the first time has a null entry and starts at 1.
    byName = byName.is_number_integer() ? byName.get<std::int64_t>() + 1 : 1;
    auto& recent = events["recent"];
    recent.push_back({{"time", nowSeconds()}, {"event", event}, {"phone_key", phoneKey}, {"properties", nlohmann::json(parsed)}});
    // Keeps the last 200 events. New ones are added at the end, so the first is the oldest; total
    // and by_name go on counting past the cut.
    if (recent.size() > 200)
        recent.erase(recent.begin());
    touch();
    // This answer uses "message" instead of "msg", which the client must read too.
    return Json{{"__envelope", Json{{"code", kOk}, {"message", "上报成功"}, {"data", nullptr}}}};
}

Json Api::versionInfo(Ctx& c)
{
    expectConst(c.body, "app_uid", 1);
    expectConst(c.body, "device_type", 6);
    const std::string& v = m_opt.latestVersion;
    int number = 0;
    size_t pos = 0;
    // Packs up to three parts into one comparable number, two decimal places each: "1.2.3" gives
    // 10203. A missing part reads as empty text and counts as 0, so "1.2" gives 10200. The second
    // and third parts must stay below 100 for a later version to have the higher number.
    for (int part = 0; part < 3; ++part) {
        size_t dot = v.find('.', pos);
        number = number * 100 + std::atoi(v.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos).c_str());
        pos = dot == std::string::npos ? v.size() : dot + 1;
    }
    // The three platforms share every field except the download file name.
    auto offer = [&](const std::string& file) {
        Json j;
        j["update_details"] = "Velmoro " + v + " 更新内容：\n1. 新增短剧频道与排行榜；\n2. 优化播放器切换清晰度的速度；\n3. 修复若干已知问题。";
        j["versions_name"] = v;
        j["versions"] = number;
        j["size"] = "8.0 MB";
        j["download"] = m_catalog.mediaBase() + "/download/" + file;
        j["is_update"] = m_opt.forceUpdate;
        return j;
    };
    return Json{{"mac", offer("Velmoro-" + v + ".dmg")},
                {"windows", offer("Velmoro-" + v + ".exe")},
                {"linux", offer("Velmoro-" + v + ".tar.gz")}};
}

// ---- playback ----

Json Api::vodInfo(Ctx& c)
{
    // reqInt accepts the id as a number or as text, while an id the catalogue does not know gives
    // 404 in the body.
    const Title* t = m_catalog.title(reqInt(c.body, "vod_id"));
    if (!t)
        throw ApiError(kNotFound, "视频不存在");
    return m_catalog.videoInfo(*t);
}

Json Api::onePlayList(Ctx& c)
{
    const Title* t = m_catalog.title(reqInt(c.body, "vod_id"));
    int page = pageArg(c.body, "page", 1, 100000);
    int pageSize = pageArg(c.body, "pageSize", 2000, 5000);
    if (!t)
        throw ApiError(kNotFound, "视频不存在");
    return m_catalog.playList(*t, page, pageSize);
}

Json Api::vurlShowOne(Ctx& c)
{
    std::int64_t vodId = reqInt(c.body, "vod_id");
    std::int64_t vurlId = reqInt(c.body, "vurl_id");
    const Title* t = nullptr;
    // t is filled in together with the episode, so it may be read only after e has proved
    // non-null.
    const Episode* e = m_catalog.episode(vurlId, &t);
    if (!e || t->id != vodId)
        throw ApiError(kNotFound, "剧集不存在");
    Json j;
    j["id"] = std::to_string(e->vurlId + 7000000);
    j["vurl_id"] = std::to_string(e->vurlId);
    j["state"] = "1";
    j["vip"] = "0";
    // defaultResource is an index into resources, so the catalogue must keep it within range.
    j["url"] = e->resources[static_cast<size_t>(e->defaultResource)].url;
    j["type"] = std::to_string(t->tId);
    j["isNeedVip"] = "0";
    j["show_start_end_button"] = t->allowCustomMarks;
    // The viewer's own marks win over the service's.
    const nlohmann::json* own = nullptr;
    // contains is asked first because operator[] would otherwise add an empty entry to the
    // account.
    if (c.user && (*c.user)["marks"].contains(std::to_string(vodId)))
        own = &(*c.user)["marks"][std::to_string(vodId)];
    // Own marks count as soon as one of the two is set. The other is then sent as 0 and is not
    // filled in from the service's marks.
    if (own && (own->value("start_at", 0) > 0 || own->value("end_at", 0) > 0)) {
        j["time_source"] = 2;
        j["start_at"] = own->value("start_at", 0);
        j["end_at"] = own->value("end_at", 0);
    } else if (t->serviceMarks) {
        j["time_source"] = 1;
        j["start_at"] = t->openingEnd;
        // The title stores the ending as a distance from the end, because its episodes may differ
        // in length: 2700 seconds with a distance of 120 gives 2580.
        j["end_at"] = e->seconds - t->endingStartFromEnd;
    } else {
        // With no marks from either source the two time fields are left out altogether.
        j["time_source"] = 0;
    }
    return j;
}

Json Api::vurlDetail(Ctx& c)
{
    const Episode* e = m_catalog.episode(reqInt(c.body, "vurl_id"));
    if (!e)
        throw ApiError(kNotFound, "剧集不存在");
    return m_catalog.resourcesJson(*e);
}

Json Api::vodComment(Ctx& c)
{
    std::int64_t vodId = reqInt(c.body, "vod_id");
    int page = pageArg(c.body, "page", 1, 100000);
    int pageSize = pageArg(c.body, "pageSize", 20, 1000);
    if (!m_catalog.title(vodId))
        throw ApiError(kNotFound, "视频不存在");
    std::vector<Json> all;
    // Comments added by users are stored per video, newest first and already in answer form. They
    // come before the catalogue's own, and paging runs over both together.
    auto added = m_state["comments"].find(std::to_string(vodId));
    if (added != m_state["comments"].end())
        for (const auto& cm : *added)
            all.push_back(Json(cm));
    for (const Comment& cm : m_catalog.comments(vodId))
        all.push_back(m_catalog.commentJson(cm));
    Json list = Json::array();
    size_t from = static_cast<size_t>(page - 1) * static_cast<size_t>(pageSize);
    for (size_t i = from; i < all.size() && i < from + static_cast<size_t>(pageSize); ++i)
        list.push_back(all[i]);
    return Json{{"list", list}, {"total", all.size()}};
}

Json Api::vodCommentAdd(Ctx& c)
{
    nlohmann::json& u = requireUser(c);
    std::int64_t vodId = reqInt(c.body, "vod_id");
    std::string content = reqText(c.body, "content");
    expectConst(c.body, "phone_type", 6);
    if (!m_catalog.title(vodId))
        throw ApiError(kNotFound, "视频不存在");
    // This copy without white space serves only the empty test; the comment is stored as it was
    // typed.
    std::string trimmed = content;
    trimmed.erase(std::remove_if(trimmed.begin(), trimmed.end(), ::isspace), trimmed.end());
    if (trimmed.empty())
        throw ApiError(kBadRequest, "评论内容不能为空");
    if (utf8Length(content) > 300)
        throw ApiError(kBadRequest, "评论内容不能超过 300 字");
    // Going through userRecord gives the comment the same public name and picture as the profile.
    // They are copied at this moment, so comments keep them when the account changes later.
    Json record = userRecord(u);
    std::string name = record["username"].get<std::string>();
    // Accounts without a phone number have an empty username and appear under a guest name with
    // their id.
    if (name.empty())
        name = "游客" + u["id"].get<std::string>();
    Comment cm;
    parseInt64(newId(), cm.id);
    cm.vodId = vodId;
    cm.content = content;
    cm.userId = u["id"].get<std::string>();
    cm.username = name;
    cm.userPic = record["pic"].get<std::string>();
    cm.userVip = record["vip"].get<int>();
    cm.addedAt = nowSeconds();
    auto& list = m_state["comments"][std::to_string(vodId)];
    if (!list.is_array())
        list = nlohmann::json::array();
    list.insert(list.begin(), nlohmann::json(m_catalog.commentJson(cm)));
    touch();
    return withMessage("评论成功");
}

Json Api::userVodMarks(Ctx& c)
{
    nlohmann::json& u = requireUser(c);
    std::int64_t vodId = reqInt(c.body, "vod_id");
    std::int64_t startAt = reqInt(c.body, "start_at");
    std::int64_t endAt = reqInt(c.body, "end_at");
    if (!m_catalog.title(vodId))
        throw ApiError(kNotFound, "视频不存在");
    if (startAt < 0 || endAt < 0)
        throw ApiError(kBadRequest, "参数错误: 时间不能为负数");
    auto& marks = u["marks"][std::to_string(vodId)];
    if (!marks.is_object())
        marks = {{"start_at", 0}, {"end_at", 0}};
    // One call sets the opening (end_at 0), one the ending (start_at 0); both 0 resets.
    if (startAt == 0 && endAt == 0) {
        // Removes the entry that the lookup above may just have created. The marks reference
        // points to it, so it must not be used after this line.
        u["marks"].erase(std::to_string(vodId));
    } else {
        // Zero means "leave as it is", so the two halves can be set by separate calls: (90, 0)
        // followed by (0, 2500) ends with 90 and 2500.
        if (startAt > 0)
            marks["start_at"] = startAt;
        if (endAt > 0)
            marks["end_at"] = endAt;
    }
    touch();
    return withMessage("设置成功");
}

Json Api::microList(Ctx& c)
{
    // Stays empty when micro_type is absent, which lets the catalogue tell "no type given" from
    // type 0.
    std::optional<int> type;
    if (auto t = optInt(c.body, "micro_type"))
        type = static_cast<int>(*t);
    int page = pageArg(c.body, "page", 1, 100000);
    int pageSize = pageArg(c.body, "pageSize", 10, 200);
    return m_catalog.microList(type, page, pageSize);
}

// ---- catalogue browsing ----

Json Api::indexPid(Ctx& c)
{
    expectConst(c.body, "app_id", 1);
    expectConst(c.body, "type", 1);
    expectConst(c.body, "phone_type", 6);
    return m_catalog.channels();
}

Json Api::shortDramaChannels(Ctx& c)
{
    expectConst(c.body, "phone_type", 6);
    return m_catalog.microChannels();
}

Json Api::categoryList(Ctx& c)
{
    Json data = m_catalog.categoryPage(static_cast<int>(reqInt(c.body, "pid")));
    // The catalogue answers with null for an unknown id. This becomes a 404 in the body, and the
    // ranking, module and choice lists below follow the same pattern.
    if (data.is_null())
        throw ApiError(kNotFound, "频道不存在");
    return data;
}

Json Api::discoverIndex(Ctx&) { return m_catalog.discover(); }

Json Api::discoverList(Ctx& c)
{
    int page = pageArg(c.body, "page", 1, 100000);
    int pageSize = pageArg(c.body, "pageSize", 6, 200);
    Json data = m_catalog.rankPage(static_cast<int>(reqInt(c.body, "cateId")), page, pageSize);
    if (data.is_null())
        throw ApiError(kNotFound, "榜单不存在");
    return data;
}

Json Api::discoverSubList(Ctx& c)
{
    int page = pageArg(c.body, "page", 1, 100000);
    int pageSize = pageArg(c.body, "pageSize", 6, 200);
    Json data = m_catalog.subRankPage(static_cast<int>(reqInt(c.body, "cateId")), page, pageSize);
    if (data.is_null())
        throw ApiError(kNotFound, "榜单不存在");
    return data;
}

Json Api::searchCondition(Ctx&) { return m_catalog.searchCondition(); }

Json Api::searchList(Ctx& c)
{
    SearchFilter f;
    // A missing keyword and missing filters become empty text, so a request without any arguments
    // is valid.
    f.keyword = optText(c.body, "keywords").value_or("");
    f.area = filterValue(c.body, "area");
    f.year = filterValue(c.body, "year");
    f.tid = filterValue(c.body, "tid");
    f.sort = filterValue(c.body, "sort");
    int page = pageArg(c.body, "page", 1, 100000);
    int pageSize = pageArg(c.body, "pageSize", 10, 200);
    return m_catalog.search(f, page, pageSize);
}

Json Api::moduleList(Ctx& c)
{
    std::int64_t showId = reqInt(c.body, "show_id");
    // The field must be present and a whole number, but its value plays no part in the result.
    reqInt(c.body, "show_pid");
    int page = pageArg(c.body, "page", 1, 100000);
    int pageSize = pageArg(c.body, "pageSize", 10, 200);
    Json data = m_catalog.moduleList(static_cast<int>(showId), page, pageSize);
    if (data.is_null())
        throw ApiError(kNotFound, "模块不存在");
    return data;
}

Json Api::choiceList(Ctx& c)
{
    std::int64_t pid = reqInt(c.body, "pid");
    int page = pageArg(c.body, "page", 1, 100000);
    int pageSize = pageArg(c.body, "pageSize", 10, 200);
    Json data = m_catalog.choiceList(static_cast<int>(pid), page, pageSize);
    if (data.is_null())
        throw ApiError(kNotFound, "频道不存在");
    return data;
}

Json Api::showHots(Ctx& c)
{
    // The limits are tighter here than on the other lists: at most page 1000 and 100 entries.
    int page = pageArg(c.body, "page", 1, 1000);
    int limit = pageArg(c.body, "limit", 10, 100);
    // This answer carries its code as decimal text, which the client must accept.
    return Json{{"__envelope", Json{{"code", "200"}, {"msg", "success"}, {"data", m_catalog.hotSearches(page, limit)}}}};
}

Json Api::reportVodType(Ctx& c)
{
    // Checked for presence only; the answer does not depend on the value.
    reqInt(c.body, "t_pid");
    return m_catalog.vodTypes();
}

Json Api::reportAdd(Ctx& c)
{
    std::string content = reqText(c.body, "content");
    std::string type = reqText(c.body, "type");
    expectConst(c.body, "app_id", 1);
    expectConst(c.body, "phone_type", 6);
    auto other = optInt(c.body, "other_id");
    std::string trimmed = content;
    trimmed.erase(std::remove_if(trimmed.begin(), trimmed.end(), ::isspace), trimmed.end());
    if (trimmed.empty())
        throw ApiError(kBadRequest, "请输入片名");
    if (type != "VIDEO")
        throw ApiError(kBadRequest, "参数错误: type 应为 VIDEO");
    // Needs no login: the user field takes c.userId, which handle fills only when a token was
    // sent. The content is stored as typed, and other_id becomes null when it was not given.
    m_state["reports"].push_back({{"time", nowSeconds()}, {"user", c.userId}, {"content", content}, {"other_id", other ? nlohmann::json(*other) : nlohmann::json(nullptr)}});
    touch();
    return withMessage("提交成功，我们会尽快上架");
}

} // namespace devserver
