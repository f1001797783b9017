// Starts the real velmoro-devserver on free ports and talks HTTPS to it.
// usage: devserver_tests <path to velmoro-devserver> <case>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Failed checks are counted instead of thrown, so one run can report several mismatches; main
// turns a non-zero count into exit status 1.
int g_failures = 0;
std::string g_binary;

// The do/while (0) wrapper makes the macro a single statement, so it can stand with its semicolon
// as the body of an unbraced for or if.
#define CHECK(cond)                                                                                                                \
    do {                                                                                                                           \
        if (!(cond)) {                                                                                                             \
            ++g_failures;                                                                                                          \
            std::cerr << __FILE__ << ":" << __LINE__ << ": CHECK failed: " #cond << std::endl;                                    \
        }                                                                                                                          \
    } while (0)

// Each operand is copied into a local first, so an argument that sends a request sends it once,
// although its value is used for both the comparison and the message. The operands need == and <<,
// and must not themselves use the names va or vb.
#define CHECK_EQ(a, b)                                                                                                             \
    do {                                                                                                                           \
        auto va = (a);                                                                                                             \
        auto vb = (b);                                                                                                             \
        if (!(va == vb)) {                                                                                                         \
            ++g_failures;                                                                                                          \
            std::cerr << __FILE__ << ":" << __LINE__ << ": CHECK_EQ failed: " #a " == " #b " (" << va << " vs " << vb << ")"     \
                      << std::endl;                                                                                                \
        }                                                                                                                          \
    } while (0)

// A file that cannot be opened gives an empty string, so parsing a missing ports.json throws
// rather than yielding ports.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The outcome of one exchange. After a failed connection the body is empty and json stays null, so
// code() gives -1 while status is 0.
struct Reply {
    int status = 0; // 0: no connection
    std::string body;
    Json json; // discarded when the body is no JSON
    // The envelope code may arrive as a number or as text: 200 and "200" both give 200. A body
    // that is no JSON object, or has no code, gives -1. Other types, and text that does not start
    // with a number, throw and end the case.
    int code() const
    {
        if (!json.is_object() || !json.contains("code"))
            return -1;
        const Json& c = json["code"];
        return c.is_number_integer() ? c.get<int>() : std::stoi(c.get<std::string>());
    }
    // The const lookup does not add a missing member, so the key has to exist, and a json that is
    // no object throws. The reference lives only as long as the Reply; on a temporary, the result
    // must be copied or used within the same expression.
    const Json& data() const { return json["data"]; }
};

// One server process in a scratch folder; stopped and cleaned up on destruction.
class Server {
public:
    // Starts the process and returns once it has published its ports. An empty dir means a fresh
    // scratch folder owned by this object; a given dir stays in place unless ownDir is called. The
    // prepare callback runs after the media folder exists and before the process starts, so it can
    // lay out files the server should find.
    explicit Server(std::vector<std::string> extra = {}, fs::path dir = {}, std::function<void(const fs::path&)> prepare = {})
    {
        if (dir.empty()) {
            // mkdtemp replaces the trailing X characters in place, so it needs a writable array
            // rather than a literal.
            char tmpl[] = "/tmp/velmoro-devserver-test-XXXXXX";
            dir = mkdtemp(tmpl);
            m_ownsDir = true;
        }
        m_dir = dir;
        fs::create_directories(m_dir / "media");
        if (prepare)
            prepare(m_dir);
        // When a folder is used a second time, an old ports.json would end the wait below at once
        // and hand out port numbers of the previous process.
        fs::remove(m_dir / "ports.json");
        // Port 0 lets the system pick free ports, so several servers can run side by side; the
        // real numbers come back through the port file.
        std::vector<std::string> args = {g_binary, "--data-dir", (m_dir / "data").string(), "--media-dir", (m_dir / "media").string(),
                                         "--ports", "0,0,0,0", "--aux-port", "0", "--port-file", (m_dir / "ports.json").string(),
                                         "--request-log", (m_dir / "requests.log").string(), "--sms-code", "135790",
                                         "--state", (m_dir / "state.json").string()};
        // Appended after the defaults, so a case can name an option again, as the twins in
        // testStartupConversation do with --ports and --aux-port.
        args.insert(args.end(), extra.begin(), extra.end());
        // execv wants a null-terminated array of mutable pointers. They point into args, which
        // therefore must not be changed or resized from here on.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string out = (m_dir / "stdout.txt").string();
        m_pid = fork();
        if (m_pid == 0) {
            // A test killed by a time-out must not leave its server holding ports.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            // Only descriptor 1 goes to the file; stderr stays shared with the test and shows up
            // in its output. Opening with O_APPEND keeps the text of an earlier server in the same
            // folder.
            dup2(fd, 1);
            execv(g_binary.c_str(), argv.data());
            // Reached only when execv failed. _exit leaves out the exit handlers and buffered
            // output copied from the parent, and 127 is the shell's usual status for a command
            // that cannot be run.
            _exit(127);
        }
        if (m_pid < 0)
            throw std::runtime_error("cannot start " + g_binary);
        // Waits up to 200 times 50 ms, about 10 seconds. If the file has still not appeared, the
        // parse below throws on empty text.
        for (int i = 0; i < 200 && !fs::exists(m_dir / "ports.json"); ++i) {
            int status = 0;
            // WNOHANG only looks whether the child has ended, so an early exit is reported at once
            // instead of after the full wait. testStartupConversation relies on this exception to
            // recognise a refused port.
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                throw std::runtime_error("server exited at start: " + slurp(m_dir / "stdout.txt"));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // There is no retry here, so the server has to make the file appear with its content
        // complete.
        Json ports = Json::parse(slurp(m_dir / "ports.json"));
        for (auto& p : ports["api"])
            api.push_back(p.get<int>());
        aux = ports["aux"].get<int>();
    }

    ~Server()
    {
        // The process goes first, so it no longer writes into the folder being removed. The
        // error_code overload keeps a failed removal from throwing out of the destructor.
        stop();
        if (m_ownsDir) {
            std::error_code ec;
            fs::remove_all(m_dir, ec);
        }
    }

    // Asks politely with SIGTERM, waits up to 100 times 50 ms, about 5 seconds, and then kills.
    // Both ways reap the child, so no zombie stays behind.
    void stop()
    {
        // A second call, such as the destructor's, must end here: kill with -1 would signal every
        // process the user may reach, and with 0 the whole process group.
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    const fs::path& dir() const { return m_dir; }
    // These pass a folder between two servers of one case: the first leaves it in place, the
    // second removes it when done.
    void keepDir() { m_ownsDir = false; }
    void ownDir() { m_ownsDir = true; }

    // Opens a new connection for each call, so calls share no keep-alive state. Any method other
    // than "GET" is sent as POST, and GET ignores body and contentType. A transport failure
    // returns the default Reply with status 0, which the fault cases take as "no answer".
    Reply request(int port, const std::string& method, const std::string& path, const std::string& body, const std::string& contentType,
                  const httplib::Headers& headers = {}) const
    {
        httplib::SSLClient cli("127.0.0.1", port);
        // Trusts the CA this very server wrote to its data folder. With verification on, each
        // request also tests the generated chain and the address in the certificate.
        cli.set_ca_cert_path((m_dir / "data" / "ca.pem").c_str());
        cli.enable_server_certificate_verification(true);
        cli.set_connection_timeout(5);
        cli.set_read_timeout(10);
        httplib::Result res = method == "GET" ? cli.Get(path, headers) : cli.Post(path, headers, body, contentType);
        Reply r;
        if (!res)
            return r;
        r.status = res->status;
        r.body = res->body;
        // The false argument turns parse exceptions off: a broken body becomes a discarded value,
        // which the malformed cases look for with is_discarded().
        r.json = Json::parse(r.body, nullptr, false);
        return r;
    }

    // Takes the path without its "/Pc" prefix and sends the token header only when there is a
    // token. The index counts from zero, so apiIndex 2 reaches the port that faults call api3.
    Reply post(const std::string& path, const Json& body, const std::string& token = "", int apiIndex = 0) const
    {
        httplib::Headers h = {{"code", "QZ001"}};
        if (!token.empty())
            h.emplace("token", token);
        return request(api[static_cast<size_t>(apiIndex)], "POST", "/Pc" + path, body.dump(), "application/json", h);
    }

    // Control requests go to the auxiliary port, so they still get through while an API port is
    // down.
    Reply admin(const std::string& path, const Json& body) const
    {
        return request(aux, "POST", "/admin" + path, body.dump(), "application/json");
    }

    // A refused sign-up gives an empty string rather than an exception. Since post then leaves the
    // token header out, the trouble shows in the caller's later checks.
    std::string deviceToken(const std::string& uid) const
    {
        Reply up = post("/Authentication/Device/signUp", {{"phone_type", 6}, {"uid", uid}});
        return up.code() == 200 ? up.data()["token"].get<std::string>() : "";
    }

    std::vector<int> api;
    int aux = 0;

private:
    pid_t m_pid = -1;
    fs::path m_dir;
    bool m_ownsDir = false;
};

const Json kAds = {{"phone_type", 6}, {"app_id", 1}};

// Walks the whole tree and adds to seen for each string holding a loopback address. Strings
// without one pass, so a caller also has to check seen; an answer with no address would succeed
// otherwise.
bool allUrlsOnPort(const Json& j, int port, int& seen)
{
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s.find("127.0.0.1:") == std::string::npos)
            return true;
        ++seen;
        return s.find("127.0.0.1:" + std::to_string(port) + "/") != std::string::npos;
    }
    bool ok = true;
    // The recursive call stands on the left of the && so that it still runs after a mismatch,
    // which keeps seen complete.
    if (j.is_structured())
        for (const auto& v : j)
            ok = allUrlsOnPort(v, port, seen) && ok;
    return ok;
}

// ---- cases ----

void testStartupConversation()
{
    // The requests follow a client's first start, and each step uses what an earlier one returned:
    // the sign-in token goes with nearly everything after it.
    Server s;
    // Unknown device: 403, then sign-up creates it and sign-in works.
    Json device = {{"phone_type", 6}, {"uid", "GUID-START"}};
    CHECK_EQ(s.post("/Authentication/Device/signIn", device).code(), 403);
    Reply up = s.post("/Authentication/Device/signUp", device);
    CHECK_EQ(up.code(), 200);
    CHECK(up.data()["token"].is_string() && !up.data()["token"].get<std::string>().empty());
    Reply in = s.post("/Authentication/Device/signIn", device);
    CHECK_EQ(in.code(), 200);
    std::string token = in.data()["token"].get<std::string>();
    // Signing in has to issue a new token, not repeat the one from sign-up.
    CHECK(token != up.data()["token"].get<std::string>());

    Reply user = s.post("/AppUser/showOne", Json::object(), token);
    CHECK_EQ(user.code(), 200);
    CHECK_EQ(user.data()["id"], up.data()["id"]);
    CHECK(user.data()["vip"].is_number_integer() && user.data()["vipType"].is_number_integer());

    // Ports already taken: a second service refuses to start instead of sharing them and
    // answering part of the first one's requests.
    for (const std::vector<std::string>& taken :
         {std::vector<std::string>{"--ports", std::to_string(s.api[0]) + ",0,0,0"},
          std::vector<std::string>{"--aux-port", std::to_string(s.aux)}}) {
        // The Server constructor throws when its process exits before publishing ports, and that
        // is how a refusal becomes visible. If the twin did start, it would be stopped at the end
        // of the try block and refused would stay false.
        bool refused = false;
        try {
            Server twin(taken);
        } catch (const std::runtime_error&) {
            refused = true;
        }
        CHECK(refused);
    }
    // A guest has no number; testPhoneLogin checks that the field is filled after a phone sign-in.
    CHECK(user.data()["mobile"] == "");

    Reply channels = s.post("/Index/indexPid", {{"app_id", 1}, {"type", 1}, {"phone_type", 6}}, token);
    CHECK_EQ(channels.code(), 200);
    std::set<std::string> types;
    bool shortDrama = false;
    for (const auto& c : channels.data()) {
        // The type of a channel need not be text. Anything else is entered as an empty string,
        // because reading it as a string would throw. The pid is likewise accepted as 16 or "16".
        types.insert(c.value("type", Json("")).is_string() ? c.value("type", Json("")).get<std::string>() : "");
        shortDrama = shortDrama || c["pid"] == 16 || c["pid"] == "16";
    }
    CHECK(shortDrama);
    CHECK(types.count("game") && types.count("oneGame"));

    Reply micro = s.post("/Resource/ShortDramaChannel/showList", {{"phone_type", 6}}, token);
    CHECK_EQ(micro.code(), 200);
    CHECK(micro.data().size() >= 2);
    for (const auto& m : micro.data())
        CHECK(m["channel_name"].is_string() && m["related_types"].contains("micro_type"));

    Reply config = s.post("/Config/GetList", Json::object(), token);
    CHECK_EQ(config.code(), 200);
    CHECK(config.data()["luo_url"].is_object());

    // The four ad configurations: "stop" arrives as a single object, "play" as a list.
    Reply play = s.post("/Ad/playAdInfo", kAds, token);
    CHECK_EQ(play.code(), 200);
    CHECK(play.data()["vodDetailPopData"].is_array());
    CHECK(play.data()["play"].is_array() && play.data()["play"].size() >= 2);
    CHECK(play.data()["stop"].is_object());
    CHECK(s.post("/Ad/activityInfo", kAds, token).data()["list"].is_array());
    CHECK(s.post("/Ad/barsPlayAdInfo", kAds, token).data()["ad_info"]["ad_pic"].is_string());
    CHECK(s.post("/Ad/videoSideInfo", kAds, token).data()["videoSideData"][0]["id"].is_number_integer());

    // These two auxiliary answers carry their members at the top level, without the data envelope,
    // so the checks read json directly.
    Reply status = s.request(s.aux, "GET", "/index/v1App", "", "");
    CHECK_EQ(status.status, 200);
    CHECK_EQ(status.json["status"], 1);
    Reply loc = s.request(s.aux, "GET", "/ip/location", "", "");
    CHECK(loc.json["countryCode"].is_string() && loc.json["lat"].is_number() && loc.json["query"].is_string());
}

// Checks the JSON type of fields as much as their values, since the same kind of value arrives as
// a number in one answer and as text in another.
void testRecordShapes()
{
    Server s;
    std::string token = s.deviceToken("GUID-SHAPES");

    // Every address in the answers points at the auxiliary port really used.
    int seen = 0;
    for (const char* path : {"/Index/indexPid", "/Discover/GetIndex", "/Ad/playAdInfo", "/Ad/activityInfo"}) {
        // The channel list needs its own constants in the body; the other paths are sent the ad
        // body.
        Json body = std::string(path) == "/Index/indexPid" ? Json{{"app_id", 1}, {"type", 1}, {"phone_type", 6}} : kAds;
        CHECK(allUrlsOnPort(s.post(path, body, token).data(), s.aux, seen));
    }
    // Without this, answers holding no addresses at all would pass the loop above.
    CHECK(seen > 10);

    // A category page has banners of every click kind and shelves of videos.
    std::set<int> bannerTypes;
    // The banner kinds are gathered over five pages and compared afterwards, so no single page has
    // to show them all.
    for (int pid : {1, 2, 3, 4, 16}) {
        Reply cat = s.post("/Index/CategoryList", {{"pid", pid}}, token);
        CHECK_EQ(cat.code(), 200);
        CHECK(!cat.data()["list"].empty());
        // A banner type may be a number or text; both end up as an int, so 13 and "13" count as
        // the same kind.
        for (const auto& b : cat.data()["banner"])
            bannerTypes.insert(b["type"].is_string() ? std::stoi(b["type"].get<std::string>()) : b["type"].get<int>());
    }
    for (int t : {1, 2, 3, 13, 21, 103})
        CHECK(bannerTypes.count(t));

    // Long-video records are strict: text fields are strings, ids of episodes integers.
    Json discover = s.post("/Discover/GetIndex", Json::object()).data();
    // Stays 0 when the first section has no chart of the name looked for, which the check after
    // the loop reports. The detail, play list and comment requests below all build on this id.
    std::int64_t seriesId = 0;
    for (const auto& item : discover["section"][0]["list"])
        if (item["name"] == "电视剧热播榜")
            seriesId = item["list_vod"][0]["vod_id"].get<std::int64_t>();
    CHECK(seriesId > 0);
    Json info = s.post("/Resource/GetVodInfo", {{"vod_id", std::to_string(seriesId)}}).data();
    for (const char* k : {"vod_title", "vod_id", "vod_year", "vod_name", "vod_scroe", "vod_area", "vod_actor", "pic", "t_id", "vod_continu", "vod_total"})
        CHECK(info["vodInfo"][k].is_string());
    CHECK(info["vodInfo"]["vod_duration"].is_number_integer());
    CHECK(info["recommendVod"].size() == 6);
    Json list = s.post("/Resource/GetOnePlayList", {{"vod_id", std::to_string(seriesId)}, {"pageSize", 2000}, {"page", 1}}).data();
    CHECK(list["total_vod_vurl"].is_string());
    // The total is text, so the list size is turned into text as well. They can only agree if the
    // page size of 2000 takes in the whole list.
    CHECK_EQ(std::to_string(list["urls"].size()), list["total_vod_vurl"].get<std::string>());
    const Json& ep = list["urls"][0];
    CHECK(ep["vurl_id"].is_number_integer() && ep["name"].is_string());
    Json detail = s.post("/Resource/VurlDetail/showOne", {{"vod_id", std::to_string(seriesId)}, {"vurl_id", ep["vurl_id"]}}).data();
    CHECK(detail["show_start_end_button"].is_boolean());
    // The same episode id is an integer in the play list but text in the detail answer.
    CHECK(detail["vurl_id"].is_string());
    Json resources = s.post("/Resource/vurlDetail", {{"vurl_id", ep["vurl_id"]}}).data();
    CHECK(resources.is_array() && resources.size() >= 2);
    Json comments = s.post("/Resource/VodComment", {{"vod_id", std::to_string(seriesId)}, {"pageSize", 500}, {"page", 1}}).data();
    CHECK(comments["total"].is_number_integer());
    for (const auto& c : comments["list"])
        CHECK(c["like"].is_string() && c["app_user"]["username"].is_string());

    // Loose forms the client must accept.
    Reply hots = s.post("/Search/ShowHots", {{"page", 1}, {"limit", 10}});
    // Compares the raw member because code() would hide the point: this answer carries its code as
    // the text "200".
    CHECK(hots.json["code"] == "200");
    CHECK(hots.data().size() == 10);
    Json sort = s.post("/Search/GetCondition", Json::object()).data()["sort"];
    CHECK(sort.is_object());
    // The sort choices come as an object instead of an array, and its keys must consist of digits
    // only.
    for (auto& [k, v] : sort.items())
        CHECK(k.find_first_not_of("0123456789") == std::string::npos && v.contains("name"));
    Reply event = s.post("/Sensor/pushEvent", {{"event", "AppStart"}, {"phone_key", "k"}, {"properties", "{\"$os\":\"MAC\"}"}});
    // The text member is called message here, whereas the refusals in testBadRequests carry msg.
    CHECK(event.json.contains("message") && event.code() == 200);

    // Rankings page, sub-rankings and the short-drama channels of 30 and more clips.
    Reply rank = s.post("/Discover/GetList", {{"page", 3}, {"pageSize", 6}, {"cateId", 103}});
    CHECK_EQ(rank.data()["list"].size(), 1u); // 13 entries: 6, 6, 1
    Reply sub = s.post("/Discover/GetSubCateList", {{"page", 1}, {"pageSize", 6}, {"cateId", 101}});
    CHECK(sub.data()["name"].is_string() && !sub.data()["list"].empty());
    for (int type = 1; type <= 4; ++type) {
        Json page = s.post("/Micro/GetList", {{"micro_type", type}, {"pageSize", 2}, {"page", 1}}).data();
        // The total is text and counts the whole channel, while pageSize limits the list itself to
        // 2.
        CHECK(std::stoi(page["total_micro_vod"].get<std::string>()) >= 30);
        CHECK(page["list"][0]["vod_id"].is_string());
    }
}

// Two guests use the same server. What a stores has to come back for a and must not change what b
// sees, so most steps are followed by the same query with b's token.
void testPerTokenData()
{
    Server s;
    std::string a = s.deviceToken("GUID-A");
    std::string b = s.deviceToken("GUID-B");
    Json vod = s.post("/Micro/GetList", {{"pageSize", 1}, {"page", 1}}).data()["list"][0];
    std::string vodId = vod["vod_id"];
    Json urls = s.post("/Resource/GetOnePlayList", {{"vod_id", vodId}, {"pageSize", 2000}, {"page", 1}}).data()["urls"];
    // Records the second episode, not the first, so that an answer falling back to the first
    // episode would not pass.
    Json add = {{"app_id", 1},       {"phone_type", 6}, {"vod_id", vodId},   {"play_title", "t"},  {"totaltime", 30},
                {"nowtime", 12},     {"episode", urls[1]["name"]}, {"vurl_id", urls[1]["vurl_id"]}, {"play_url", "u"}};
    CHECK_EQ(s.post("/UserHistory/add", add, a).code(), 200);
    Json index = {{"page", 1}, {"limit", 20}, {"app_id", 1}, {"phone_type", 6}};
    Json mine = s.post("/UserHistory/index", index, a).data()["list"];
    CHECK_EQ(mine.size(), 1u);
    // The position was sent as the number 12 and comes back as the text "12".
    CHECK(mine[0]["nowtime"] == "12" && mine[0]["episode"] == urls[1]["name"] && mine[0]["vurl_id"] == urls[1]["vurl_id"]);
    CHECK(s.post("/UserHistory/index", index, b).data()["list"].empty());

    // Collections and preferences follow the token too.
    CHECK_EQ(s.post("/UserCollect/add", {{"app_id", 1}, {"phone_type", 6}, {"vod_id", std::stoll(vodId)}, {"type", "64"}}, a).code(), 200);
    Json collectQuery = {{"app_id", 1}, {"phone_type", 6}, {"t_id", 64}, {"page", 1}, {"page_size", 10000}};
    Json collected = s.post("/UserCollect/newIndex", collectQuery, a).data();
    CHECK_EQ(collected["list"].size(), 1u);
    CHECK(collected["list"][0]["id"].is_number_integer() && collected["list"][0]["is_end"].is_boolean());
    CHECK(s.post("/UserCollect/newIndex", collectQuery, b).data()["list"].empty());
    // The ids travel as text that holds a JSON array, such as "[17]". testBadRequests checks that
    // a real array is refused.
    std::string ids = "[" + std::to_string(collected["list"][0]["id"].get<std::int64_t>()) + "]";
    // The wrong user has to try first. After a's own deletion the entry would be gone, and a 404
    // for b would prove nothing.
    CHECK_EQ(s.post("/UserCollect/delete", {{"app_id", 1}, {"phone_type", 6}, {"ids", ids}}, b).code(), 404);
    CHECK_EQ(s.post("/UserCollect/delete", {{"app_id", 1}, {"phone_type", 6}, {"ids", ids}}, a).code(), 200);

    CHECK_EQ(s.post("/Config/setUserConfig", {{"configs", {{"auto_skip_intro_outro", "0"}, {"auto_play_next", "1"}}}}, a).code(), 200);
    CHECK(s.post("/Config/getUserConfig", Json::object(), a).data()["auto_skip_intro_outro"] == "0");
    // b has set nothing, so its value only has to differ from a's; the default itself is not fixed
    // here.
    CHECK(s.post("/Config/getUserConfig", Json::object(), b).data()["auto_skip_intro_outro"] != "0");

    // The viewer's own opening mark replaces the service's marks for that viewer only.
    Json marks = {{"vod_id", vodId}, {"start_at", 7}, {"end_at", 0}};
    CHECK_EQ(s.post("/Resource/UserVod/editOrAddOne", marks, a).code(), 200);
    Json showOne = {{"vod_id", vodId}, {"vurl_id", urls[0]["vurl_id"]}};
    Json da = s.post("/Resource/VurlDetail/showOne", showOne, a).data();
    // A time_source of 2 marks the viewer's own values, and both must come back as sent, including
    // the 0 for end_at.
    CHECK(da["time_source"] == 2 && da["start_at"] == 7 && da["end_at"] == 0);
    CHECK(s.post("/Resource/VurlDetail/showOne", showOne, b).data()["time_source"] != 2);

    // Deleting the history record of one user.
    std::string hid = "[" + mine[0]["id"].get<std::string>() + "]";
    CHECK_EQ(s.post("/UserHistory/delete", {{"app_id", 1}, {"phone_type", 6}, {"ids", hid}}, a).code(), 200);
    CHECK(s.post("/UserHistory/index", index, a).data()["list"].empty());
}

// Uses a second guest as a control: a revocation must hit the named token and leave the other one
// working.
void testRevokedToken()
{
    Server s;
    std::string token = s.deviceToken("GUID-REVOKE");
    std::string other = s.deviceToken("GUID-OTHER");
    CHECK_EQ(s.post("/AppUser/showOne", Json::object(), token).code(), 200);
    CHECK_EQ(s.admin("/revoke", {{"token", token}}).status, 200);
    Reply after = s.post("/AppUser/showOne", Json::object(), token);
    // A dead token shows in the HTTP status as well as in the envelope, unlike the faulty bodies
    // in testBadRequests that come back with HTTP 200.
    CHECK_EQ(after.status, 401);
    CHECK_EQ(after.code(), 401);
    // Also for catalogue paths: the token is dead everywhere.
    CHECK_EQ(s.post("/Discover/GetIndex", Json::object(), token).status, 401);
    CHECK_EQ(s.post("/AppUser/showOne", Json::object(), other).code(), 200);
    // A token the service never signed.
    std::string forged = token.substr(0, token.rfind('.') + 1) + "000000000000000000000000";
    CHECK_EQ(s.post("/AppUser/showOne", Json::object(), forged).status, 401);
    // A per-user path without any token.
    CHECK_EQ(s.post("/UserHistory/index", {{"page", 1}, {"limit", 4}, {"app_id", 1}, {"phone_type", 6}}).status, 401);
}

void testFaults()
{
    // The fault named api3 belongs to index 2 in the calls below. Status 0 means that no
    // connection came about.
    Server s({"--fault", "api3:down"});
    Json body = Json::object();
    CHECK_EQ(s.post("/Discover/GetIndex", body, "", 0).code(), 200);
    CHECK_EQ(s.post("/Discover/GetIndex", body, "", 2).status, 0); // refused

    // The check is a function because the outcomes differ in kind: no connection, an HTTP status,
    // or a 200 whose body does not parse.
    struct Case {
        Json fault;
        std::function<void(const Reply&)> check;
    };
    const std::vector<Case> cases = {
        {{{"kind", "down"}}, [](const Reply& r) { CHECK_EQ(r.status, 0); }},
        {{{"kind", "status"}, {"arg", 503}}, [](const Reply& r) { CHECK_EQ(r.status, 503); }},
        {{{"kind", "malformed"}}, [](const Reply& r) { CHECK(r.status == 200 && r.json.is_discarded()); }},
        {{{"kind", "unauthorized"}}, [](const Reply& r) { CHECK(r.status == 401 && r.code() == 401); }},
    };
    // Each round sets the fault by port number, sees api1 unaffected, and clears it by the name
    // api2, so both ways of naming must lead to the same rule. The last request shows the port
    // works again, which after "down" means that it is listening once more.
    for (const Case& c : cases) {
        Json fault = c.fault;
        fault["port"] = s.api[1];
        CHECK_EQ(s.admin("/fault", fault).status, 200);
        c.check(s.post("/Discover/GetIndex", body, "", 1));
        CHECK_EQ(s.post("/Discover/GetIndex", body, "", 0).code(), 200); // the others are untouched
        CHECK_EQ(s.admin("/clear", {{"port", "api2"}}).status, 200);
        CHECK_EQ(s.post("/Discover/GetIndex", body, "", 1).code(), 200);
    }

    auto started = std::chrono::steady_clock::now();
    CHECK_EQ(s.admin("/fault", {{"port", "api4"}, {"kind", "slow"}, {"arg", 400}}).status, 200);
    CHECK_EQ(s.post("/Discover/GetIndex", body, "", 3).code(), 200);
    // Only a lower bound is possible: the measured time also covers the admin call and the
    // connection set-up.
    CHECK(std::chrono::steady_clock::now() - started >= std::chrono::milliseconds(400));

    // Clearing everything brings the port that started down up.
    CHECK_EQ(s.admin("/clear", Json::object()).status, 200);
    CHECK_EQ(s.post("/Discover/GetIndex", body, "", 2).code(), 200);
    CHECK_EQ(s.admin("/fault", {{"port", "api1"}, {"kind", "sideways"}}).status, 400);
}

// Faults aimed at one path: only that path is touched, on every port; the answer-derived kinds
// keep the real answer's content in a broken form.
void testEndpointFaults()
{
    Server s;
    const Json body = Json::object();
    const std::string path = "/Discover/GetIndex";
    // Taken before any fault is set, as the reference that the huge, shape and stall answers are
    // compared with.
    const Reply real = s.post(path, body);
    CHECK_EQ(real.code(), 200);
    auto since = [](std::chrono::steady_clock::time_point t) { return std::chrono::steady_clock::now() - t; };

    // On every API port, and nowhere else.
    CHECK_EQ(s.admin("/fault", {{"path", "/Pc" + path}, {"kind", "status"}, {"arg", 500}}).status, 200);
    for (int i = 0; i < 4; ++i)
        CHECK_EQ(s.post(path, body, "", i).status, 500);
    CHECK_EQ(s.post("/Search/ShowHots", body).status, 200);
    // A rule for one port and the path wins over the path on every port.
    CHECK_EQ(s.admin("/fault", {{"port", "api2"}, {"path", "/Pc" + path}, {"kind", "status"}, {"arg", 503}}).status, 200);
    CHECK_EQ(s.post(path, body, "", 1).status, 503);
    CHECK_EQ(s.post(path, body, "", 0).status, 500);
    // Clearing by path alone has to drop both rules, the one for api2 and the one for every port.
    // If either stayed, the next request to api2 would still fail.
    CHECK_EQ(s.admin("/clear", {{"path", "/Pc" + path}}).status, 200);
    CHECK_EQ(s.post(path, body, "", 1).code(), 200);

    // The arg is the variant of a shape fault, or null for kinds that take none; the loop leaves
    // it out of the request in that case.
    struct Case {
        std::string kind;
        Json arg;
        std::function<void(const Reply&)> check;
    };
    // Applies leafOk to the scalar values of a tree and stops at the first failure. The walk is a
    // std::function so that it can call itself. An empty array or object passes, which is why the
    // shape cases compare sizes as well.
    auto allOf = [](const Json& j, auto&& leafOk) {
        std::function<bool(const Json&)> walk = [&](const Json& v) {
            if (v.is_structured()) {
                for (const auto& e : v)
                    if (!walk(e))
                        return false;
                return true;
            }
            return leafOk(v);
        };
        return walk(j);
    };
    const std::vector<Case> cases = {
        {"malformed", nullptr, [](const Reply& r) { CHECK(r.status == 200 && r.json.is_discarded()); }},
        {"unauthorized", nullptr, [](const Reply& r) { CHECK(r.status == 401 && r.code() == 401); }},
        {"cut", nullptr, [](const Reply& r) { CHECK_EQ(r.status, 0); }},
        {"huge", nullptr,
         [&](const Reply& r) {
             // The extra bulk must lie outside data: at least 10 MiB arrive, yet the answer still
             // parses and data is unchanged.
             CHECK(r.body.size() >= 10u * 1024 * 1024);
             CHECK(r.code() == 200 && r.data() == real.data());
         }},
        {"shape", "array",
         [&](const Reply& r) {
             CHECK_EQ(r.code(), 200);
             // An object with five members has to become an array with five elements. The search
             // for a brace then covers the nested levels, though a brace inside a text would trip
             // it too.
             CHECK(real.data().is_object() && r.data().is_array() && r.data().size() == real.data().size());
             CHECK(r.data().dump().find('{') == std::string::npos); // no object left anywhere
         }},
        {"shape", "text",
         [&](const Reply& r) {
             CHECK_EQ(r.code(), 200);
             CHECK(allOf(r.data(), [](const Json& v) { return !v.is_number(); }));
             CHECK_EQ(r.data().size(), real.data().size());
         }},
        {"shape", "null",
         [&](const Reply& r) {
             CHECK_EQ(r.code(), 200);
             // The leaves turn into null while the containers stay, so the number of top-level
             // entries must be the same as before.
             CHECK(allOf(r.data(), [](const Json& v) { return v.is_null(); }));
             CHECK_EQ(r.data().size(), real.data().size());
         }},
    };
    for (const Case& c : cases) {
        // No port is given, so the rule covers each API port; the requests below happen to use
        // api3.
        Json fault = {{"path", "/Pc" + path}, {"kind", c.kind}};
        if (!c.arg.is_null())
            fault["arg"] = c.arg;
        CHECK_EQ(s.admin("/fault", fault).status, 200);
        // A failed check prints only its own expression, so this line tells which fault was active
        // at that moment.
        std::cerr << "fault " << fault.dump() << "\n";
        c.check(s.post(path, body, "", 2));
        // Another path on the same port has to work while the fault is still set.
        CHECK_EQ(s.post("/Search/ShowHots", body, "", 2).code(), 200);
        CHECK_EQ(s.admin("/clear", {{"path", "/Pc" + path}}).status, 200);
    }

    // A fault answered before the request body was read leaves the kept-alive connection usable
    // for the next request (another path).
    CHECK_EQ(s.admin("/fault", {{"path", "/Pc" + path}, {"kind", "status"}, {"arg", 503}}).status, 200);
    {
        // One client is kept for both requests, unlike in Server::request, because the state of
        // the connection between them is what matters. If the padded body of the first request
        // stayed unread, its 2000 and more bytes would be taken for the start of the second one.
        httplib::SSLClient cli("127.0.0.1", s.api[0]);
        cli.set_ca_cert_path((s.dir() / "data" / "ca.pem").c_str());
        cli.set_keep_alive(true);
        const std::string padded = Json{{"page", 1}, {"limit", 10}, {"padding", std::string(2000, 'p')}}.dump();
        auto first = cli.Post(("/Pc" + path).c_str(), {{"code", "QZ001"}}, padded, "application/json");
        CHECK(first && first->status == 503);
        auto second = cli.Post("/Pc/Search/ShowHots", {{"code", "QZ001"}}, padded, "application/json");
        CHECK(second && second->status == 200);
    }
    CHECK_EQ(s.admin("/clear", {{"path", "/Pc" + path}}).status, 200);

    // A stall holds the second half of the answer back, then sends it whole.
    CHECK_EQ(s.admin("/fault", {{"path", "/Pc" + path}, {"kind", "stall"}, {"arg", 1}}).status, 200);
    auto started = std::chrono::steady_clock::now();
    Reply stalled = s.post(path, body);
    CHECK(since(started) >= std::chrono::seconds(1));
    CHECK(stalled.code() == 200 && stalled.data() == real.data());

    // The auxiliary endpoints take the same faults: a trickled status, a reshaped location.
    const Reply status = s.request(s.aux, "GET", "/index/v1App", "", "");
    CHECK_EQ(s.admin("/fault", {{"path", "/index/v1App"}, {"kind", "trickle"}, {"arg", 20}}).status, 200);
    started = std::chrono::steady_clock::now();
    Reply trickled = s.request(s.aux, "GET", "/index/v1App", "", "");
    // The arg is a pause in milliseconds, and the check expects one for each byte of the body: 50
    // bytes at 20 ms need at least 1000 ms.
    CHECK(since(started) >= std::chrono::milliseconds(20) * static_cast<int>(status.body.size()));
    CHECK_EQ(trickled.body, status.body);
    CHECK_EQ(s.admin("/fault", {{"path", "/ip/location"}, {"kind", "shape"}, {"arg", "text"}}).status, 200);
    Reply location = s.request(s.aux, "GET", "/ip/location", "", "");
    // The text variant turns the number into text, while a field that was text already keeps its
    // value.
    CHECK(location.json["lat"].is_string() && location.json["countryCode"] == "CN");

    // A redirect sends the client to another host name; following it would show the token there.
    CHECK_EQ(s.admin("/fault", {{"path", "/Pc/AppUser/showOne"}, {"kind", "redirect"}}).status, 200);
    // A client of its own is needed because Reply keeps no headers and Location is checked below.
    // httplib does not follow redirects by default, so the 302 itself is seen.
    httplib::SSLClient cli("127.0.0.1", s.api[0]);
    cli.set_ca_cert_path((s.dir() / "data" / "ca.pem").c_str());
    auto res = cli.Post("/Pc/AppUser/showOne", {{"token", "t"}}, "{}", "application/json");
    CHECK(res && res->status == 302);
    if (res) {
        CHECK_EQ(res->get_header_value("Location"), "https://localhost:" + std::to_string(s.aux) + "/redirected/Pc/AppUser/showOne");
        httplib::SSLClient other("localhost", s.aux);
        other.set_ca_cert_path((s.dir() / "data" / "ca.pem").c_str());
        auto followed = other.Post("/redirected/Pc/AppUser/showOne", {{"token", "t"}}, "{}", "application/json");
        CHECK(followed && Json::parse(followed->body)["data"]["token_seen"] == true);
    }

    // Listed with their targets; nonsense is refused.
    Reply listed = s.request(s.aux, "GET", "/admin/faults", "", "");
    // Four rules are still set: the stall, the trickled status, the reshaped location and the
    // redirect. The earlier ones were cleared.
    CHECK_EQ(listed.data().size(), 4u);
    // Refused in turn: taking down a single path, an unknown shape variant, a path without its
    // leading slash, and a cut with neither port nor path.
    CHECK_EQ(s.admin("/fault", {{"path", "/Pc" + path}, {"kind", "down"}}).status, 400);
    CHECK_EQ(s.admin("/fault", {{"path", "/Pc" + path}, {"kind", "shape"}, {"arg", "sideways"}}).status, 400);
    CHECK_EQ(s.admin("/fault", {{"path", "Pc" + path}, {"kind", "cut"}}).status, 400);
    CHECK_EQ(s.admin("/fault", {{"kind", "cut"}}).status, 400);
    CHECK_EQ(s.admin("/clear", Json::object()).status, 200);
    CHECK_EQ(s.post(path, body).code(), 200);
}

// A fault given on the command line for a path.
void testEndpointFaultFlag()
{
    // The two flags cover both kinds of target, a path on every port and a port by name. The path
    // rule is tried on api4; of the slow rule, it is only checked that the server starts with it.
    Server s({"--fault", "/Pc/Discover/GetIndex:status:503", "--fault", "api1:slow:1"});
    CHECK_EQ(s.post("/Discover/GetIndex", Json::object(), "", 3).status, 503);
    CHECK_EQ(s.post("/Search/ShowHots", Json::object(), "", 3).code(), 200);
}

void testBadRequests()
{
    Server s;
    std::string token = s.deviceToken("GUID-BAD");
    // The two numbers are separate: status is the HTTP status, code the one in the envelope. Bad
    // input usually comes back as HTTP 200 with 400 in the envelope.
    struct Case {
        const char* name;
        std::string path;
        std::string body;
        int status;
        int code;
    };
    // The two large bodies meet different limits: 70 KiB of JSON is refused in the envelope with
    // HTTP 200, whereas 9 MiB is already refused at the HTTP level with 413.
    const std::vector<Case> cases = {
        {"missing member", "/Pc/Resource/GetVodInfo", "{}", 200, 400},
        {"wrong type", "/Pc/Resource/GetVodInfo", R"({"vod_id":{"x":1}})", 200, 400},
        {"non-numeric id", "/Pc/Resource/GetVodInfo", R"({"vod_id":"abc"})", 200, 400},
        {"unknown video", "/Pc/Resource/GetVodInfo", R"({"vod_id":"1"})", 200, 404},
        {"wrong constant", "/Pc/Index/indexPid", R"({"app_id":1,"type":1,"phone_type":5})", 200, 400},
        {"not json", "/Pc/Index/CategoryList", "pid=1", 200, 400},
        {"not an object", "/Pc/Index/CategoryList", "[1,2]", 200, 400},
        {"properties as object", "/Pc/Sensor/pushEvent", R"({"event":"e","phone_key":"k","properties":{}})", 200, 400},
        {"ids not text", "/Pc/UserHistory/delete", R"({"app_id":1,"phone_type":6,"ids":[1]})", 200, 400},
        {"page out of range", "/Pc/Discover/GetList", R"({"page":0,"pageSize":6,"cateId":101})", 200, 400},
        {"unknown path", "/Pc/Nothing/here", "{}", 404, 404},
        {"oversized json", "/Pc/Index/CategoryList", "{\"pid\":1,\"pad\":\"" + std::string(70 * 1024, 'x') + "\"}", 200, 413},
        {"oversized payload", "/Pc/Index/CategoryList", std::string(9 * 1024 * 1024, ' '), 413, 413},
    };
    for (const Case& c : cases) {
        // Uses request directly because post serialises a Json value, and some of these bodies are
        // no valid JSON. The valid token rules out 401 as the cause of a refusal.
        Reply r = s.request(s.api[0], "POST", c.path, c.body, "application/json", {{"token", token}});
        // The order of the conditions matters: msg is looked up only after the code has matched,
        // so json is known to be an object by then. Failures are counted by hand here so that the
        // message can name the case.
        if (r.status != c.status || r.code() != c.code || !r.json["msg"].is_string() || r.json["msg"].get<std::string>().empty()) {
            ++g_failures;
            std::cerr << "bad request case '" << c.name << "': status " << r.status << " body " << r.body.substr(0, 200) << std::endl;
        }
    }
    CHECK_EQ(s.request(s.api[0], "GET", "/Pc/Index/indexPid", "", "").status, 405);
    // Still serving after all of that.
    CHECK_EQ(s.post("/Discover/GetIndex", Json::object()).code(), 200);
}

void testMediaRanges()
{
    std::string bytes;
    // The i / 256 part shifts the pattern from block to block: byte 0 is 0 and byte 256 is 1,
    // where i * 7 alone would give 0 for both. A range read 256 bytes off therefore does not
    // match.
    for (int i = 0; i < 300000; ++i)
        bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
    // The video is written through the prepare callback, so it is in place before the server
    // starts.
    Server s({}, {}, [&](const fs::path& dir) {
        fs::create_directories(dir / "media" / "episodes");
        std::ofstream(dir / "media" / "episodes" / "episode_1_360p.mp4", std::ios::binary) << bytes;
    });
    // Returns the httplib result itself, since the checks need response headers that Reply does
    // not keep. An empty range sends no Range header and asks for the whole file.
    auto get = [&](const std::string& path, const std::string& range) {
        httplib::SSLClient cli("127.0.0.1", s.aux);
        cli.set_ca_cert_path((s.dir() / "data" / "ca.pem").c_str());
        cli.enable_server_certificate_verification(true);
        httplib::Headers h;
        if (!range.empty())
            h.emplace("Range", range);
        return cli.Get(path, h);
    };
    const std::string file = "/media/episodes/episode_1_360p.mp4";
    auto whole = get(file, "");
    CHECK(whole && whole->status == 200 && whole->body == bytes);
    CHECK(whole && whole->get_header_value("Content-Type") == "video/mp4");
    // Both ends of a range are inclusive, so 1000-1999 is 1000 bytes; the number after the slash
    // is the full size.
    auto middle = get(file, "bytes=1000-1999");
    CHECK(middle && middle->status == 206 && middle->body == bytes.substr(1000, 1000));
    CHECK(middle && middle->get_header_value("Content-Range") == "bytes 1000-1999/300000");
    // A range without an end runs to the last byte, 299999, which again makes 1000 bytes.
    auto tail = get(file, "bytes=299000-");
    CHECK(tail && tail->status == 206 && tail->body == bytes.substr(299000));
    // The range starts behind the end of the file, so nothing can be served and 416 is due.
    auto beyond = get(file, "bytes=400000-400100");
    CHECK(beyond && beyond->status == 416);

    // A missing video is an error, but a missing poster is answered with a PNG picture although
    // its name ends in .jpg. Comparing rfind at position 0 tests whether the body starts with the
    // PNG signature.
    auto missingVideo = get("/media/episodes/episode_4_720p.mp4", "");
    CHECK(missingVideo && missingVideo->status == 404);
    auto placeholder = get("/media/posters/poster_03.jpg", "");
    CHECK(placeholder && placeholder->status == 200 && placeholder->body.rfind("\x89PNG", 0) == 0);
    // The path leads out of the media folder to a file that really exists, so anything but 200
    // shows that it was not served.
    auto escape = get("/media/../data/ca.key", "");
    CHECK(escape && escape->status != 200);
}

void testPhoneLogin()
{
    Server s;
    std::string device = s.deviceToken("GUID-PHONE");
    Json vod = s.post("/Micro/GetList", {{"pageSize", 1}, {"page", 1}}).data()["list"][0];
    Json urls = s.post("/Resource/GetOnePlayList", {{"vod_id", vod["vod_id"]}, {"pageSize", 2000}, {"page", 1}}).data()["urls"];
    // Recorded as a guest, before the phone sign-in, so that the move into the phone account can
    // be seen afterwards.
    CHECK_EQ(s.post("/UserHistory/add", {{"app_id", 1}, {"phone_type", 6}, {"vod_id", vod["vod_id"]}, {"play_title", nullptr}, {"totaltime", 20},
                                         {"nowtime", 5}, {"episode", urls[0]["name"]}, {"vurl_id", urls[0]["vurl_id"]}, {"play_url", ""}},
                    device).code(), 200);

    Json login = {{"number", "13800001234"}, {"code", "+86"}, {"passcode", "000000"}, {"phone_type", 6}, {"new_key", "GUID-PHONE"}};
    // Built by hand because post sends neither app-ver nor phone-code.
    httplib::Headers headers = {{"code", "QZ001"}, {"token", device}, {"app-ver", "1.0.0.0"}, {"phone-code", "BI3792"}};
    CHECK_EQ(s.post("/Mobile/generate", {{"number", "13800001234"}, {"code", "+86"}}, device).code(), 200);
    CHECK_EQ(s.request(s.api[0], "POST", "/Pc/Mobile/signIn", login.dump(), "application/json", headers).code(), 400); // wrong code
    // From here on the passcode is the one the Server constructor hands over with --sms-code, so a
    // refusal can no longer be due to it.
    login["passcode"] = "135790";
    httplib::Headers noPhoneCode = {{"code", "QZ001"}, {"token", device}};
    CHECK_EQ(s.request(s.api[0], "POST", "/Pc/Mobile/signIn", login.dump(), "application/json", noPhoneCode).code(), 400);
    Reply ok = s.request(s.api[0], "POST", "/Pc/Mobile/signIn", login.dump(), "application/json", headers);
    CHECK_EQ(ok.code(), 200);
    std::string phone = ok.data()["token"];
    Json user = s.post("/AppUser/showOne", Json::object(), phone).data();
    CHECK(!user["mobile"].get<std::string>().empty());
    // The device's history moved into the phone account.
    CHECK_EQ(s.post("/UserHistory/index", {{"page", 1}, {"limit", 20}, {"app_id", 1}, {"phone_type", 6}}, phone).data()["list"].size(), 1u);
    CHECK(!s.post("/Resource/AppUser/inviteInfo", Json::object(), phone).data()["invite_code"].get<std::string>().empty());
    // After signing out, the device starts over as a new guest.
    CHECK_EQ(s.post("/Authentication/Device/signIn", {{"phone_type", 6}, {"uid", "GUID-PHONE"}}).code(), 403);

    // Binding a friend's code: refused for one's own code, accepted once for another's.
    std::string friendToken = s.deviceToken("GUID-FRIEND");
    // The user record was read with the phone token, so this is the phone account's own code,
    // which that account may not bind.
    std::string code = user["code"];
    CHECK_EQ(s.post("/Resource/AppUser/bindParentCode", {{"parent_code", code}}, phone).code(), 400);
    CHECK_EQ(s.post("/Resource/AppUser/bindParentCode", {{"parent_code", code}}, friendToken).code(), 200);
    CHECK_EQ(s.post("/Resource/AppUser/bindParentCode", {{"parent_code", code}}, friendToken).code(), 400);
    // Read with the inviter's token: the binding made by the friend has to appear in the list of
    // the account whose code was used.
    Json records = s.post("/Resource/AppUser/inviteRecord", {{"page", 1}, {"page_size", 10}}, phone).data();
    CHECK(records["list"].size() >= 1 && records["list"][0]["record_type"] == "success");
}

void testStateAndLog()
{
    // The folder is made here and not by Server because two servers use it one after the other.
    char tmpl[] = "/tmp/velmoro-devserver-test-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    std::string token;
    std::string vodId;
    {
        // The end of this block stops the first server before the second one starts, so whatever
        // the second knows must come from the files in the folder.
        Server s({}, dir);
        s.keepDir();
        token = s.deviceToken("GUID-STATE");
        vodId = s.post("/Micro/GetList", {{"pageSize", 1}, {"page", 1}}).data()["list"][0]["vod_id"];
        CHECK_EQ(s.post("/UserCollect/add", {{"app_id", 1}, {"phone_type", 6}, {"vod_id", std::stoll(vodId)}, {"type", nullptr}}, token).code(), 200);
        CHECK_EQ(s.post("/Resource/VodComment/add", {{"vod_id", vodId}, {"content", "好看"}, {"phone_type", 6}}, token).code(), 200);
    }
    Server again({}, dir);
    again.ownDir();
    // The token was issued by the first process, so this also shows that a restart keeps sign-ins
    // valid.
    Json list = again.post("/UserCollect/newIndex", {{"app_id", 1}, {"phone_type", 6}, {"t_id", 64}, {"page", 1}, {"page_size", 10000}}, token).data()["list"];
    CHECK_EQ(list.size(), 1u);
    Json comments = again.post("/Resource/VodComment", {{"vod_id", vodId}, {"pageSize", 500}, {"page", 1}}).data()["list"];
    CHECK(!comments.empty() && comments[0]["content"] == "好看");

    // The request log: one JSON object per line, never the whole token. A request's line is
    // written once its answer has gone out, so the last ones may still be on their way.
    std::vector<std::string> logged;
    // Reads the log afresh up to 100 times, 20 ms apart, so it gives up after about 2 seconds.
    for (int attempt = 0; attempt < 100 && logged.size() < 6; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        logged.clear();
        std::ifstream log(dir / "requests.log");
        const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        // Whole lines only: one may be half written.
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            logged.push_back(text.substr(start, end - start));
    }
    bool sawToken = false;
    for (const std::string& line : logged) {
        Json j = Json::parse(line, nullptr, false);
        CHECK(j.is_object() && j.contains("port") && j.contains("path") && j.contains("time") && j.contains("headers"));
        CHECK(line.find(token) == std::string::npos);
        // Requires the token header to appear in some line. Without that, the search for the whole
        // token above would also pass if headers were not logged at all.
        sawToken = sawToken || (j["headers"].contains("token"));
    }
    // The first server received four requests and the second two, so reaching six also shows that
    // the restart kept the older lines.
    CHECK(logged.size() >= 6);
    CHECK(sawToken);
}

void testSearchFilters()
{
    Server s;
    // Lays the given filters over a body of neutral values, so each call names just what it
    // changes; a filter replaces the default of the same name.
    auto search = [&](Json filters) {
        Json body = {{"keywords", ""}, {"area", nullptr}, {"year", nullptr}, {"tid", nullptr}, {"sort", nullptr},
                     {"lang", 0},      {"class", ""},     {"page", 1},      {"pageSize", 10}};
        for (auto& [k, v] : filters.items())
            body[k] = v;
        return s.post("/Search/GetConditionList", body).data();
    };
    int all = search(Json::object())["total"];
    CHECK(all >= 300);
    Json korean = search({{"area", "韩国"}, {"tid", "2"}, {"pageSize", 50}});
    // Strictly between the two limits: 0 would mean the filter matches nothing, and the full total
    // that it was ignored.
    CHECK(korean["total"] > 0 && korean["total"] < all);
    for (const auto& item : korean["list"])
        CHECK(item["vod_area"] == "韩国" && (item["t_id"] == 2 || item["t_id"] == "2"));
    // Compares neighbours in the list, which is enough to prove descending order. The scores are
    // text and must be converted, since as text "10.0" would rank below "9.5".
    Json byScore = search({{"sort", "score"}, {"pageSize", 30}});
    for (size_t i = 1; i < byScore["list"].size(); ++i)
        CHECK(std::stod(byScore["list"][i - 1]["vod_scroe"].get<std::string>()) >= std::stod(byScore["list"][i]["vod_scroe"].get<std::string>()));
    // The keyword is taken from a real result, so the search does not depend on which names the
    // catalogue holds.
    std::string name = byScore["list"][0]["vod_name"];
    Json byName = search({{"keywords", name}});
    CHECK(byName["total"] >= 1 && byName["list"][0]["vod_name"] == name);
    CHECK_EQ(search({{"year", 1990}})["total"], 0);
}

// The equal seeds run in separate processes, so matching lists cannot come from shared memory. The
// third server guards against a seed that is ignored, which would make all lists alike.
void testDeterministicCatalogue()
{
    Server a({"--seed", "7"});
    Server b({"--seed", "7"});
    Server c({"--seed", "8"});
    auto names = [](const Server& s) {
        std::vector<std::string> v;
        Json list = s.post("/Search/GetConditionList", {{"keywords", ""}, {"page", 1}, {"pageSize", 50}}).data()["list"];
        for (const auto& item : list)
            v.push_back(item["vod_name"]);
        return v;
    };
    CHECK(names(a) == names(b));
    CHECK(names(a) != names(c));
}

void testUpload()
{
    Server s;
    std::string token = s.deviceToken("GUID-UPLOAD");
    httplib::SSLClient cli("127.0.0.1", s.api[0]);
    cli.set_ca_cert_path((s.dir() / "data" / "ca.pem").c_str());
    cli.enable_server_certificate_verification(true);
    // Only the PNG signature followed by plain text: the service has to store and return these
    // bytes unchanged, without needing a picture it can decode.
    std::string picture = "\x89PNG\r\n\x1a\nnot really a picture";
    httplib::MultipartFormDataItems items = {{"pic", picture, "shot.png", "image/png"}};
    auto res = cli.Post("/Pc/FeedInfo/upload", {{"token", token}}, items);
    CHECK(res && res->status == 200);
    // A failed upload is parsed as "{}", so the code check reports it first; reading the missing
    // address after that throws and ends the case.
    Json j = Json::parse(res ? res->body : "{}", nullptr, false);
    CHECK_EQ(j["code"], 200);
    // The file is uploaded to an API port, but the address returned has to point at the auxiliary
    // port. Cutting the prefix off leaves the path that request expects.
    std::string url = j["data"]["url_pic"];
    std::string prefix = "https://127.0.0.1:" + std::to_string(s.aux);
    CHECK(url.rfind(prefix, 0) == 0);
    Reply back = s.request(s.aux, "GET", url.substr(prefix.size()), "", "");
    CHECK(back.status == 200 && back.body == picture);

    CHECK_EQ(s.post("/FeedInfo/addInfo", {{"tag_id", "1"}, {"tag", "播放问题"}, {"feed_cont", "卡顿"}, {"contact_number", ""}, {"feed_pic", url},
                                          {"version_id", "1.0.0.0"}, {"app_name", "Velmoro"}}, token).code(), 200);
    Json history = s.post("/FeedInfo/feedHistory", Json::object(), token).data();
    CHECK(history.is_array() && history.size() == 1 && history[0]["feed_cont"] == "卡顿");
    // Without the file part.
    auto empty = cli.Post("/Pc/FeedInfo/upload", {{"token", token}}, httplib::MultipartFormDataItems{{"other", "x", "x.txt", "text/plain"}});
    CHECK(empty && Json::parse(empty->body)["code"] == 400);
}

} // namespace

// Runs one named case per process, so a crash or a time-out costs only that case. The exit status
// is 0 for success, 1 for failed checks or an exception, and 2 for wrong usage.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: devserver_tests <velmoro-devserver> <case>\n";
        return 2;
    }
    g_binary = argv[1];
    signal(SIGPIPE, SIG_IGN); // writes to a port taken down must fail, not kill the test
    const std::map<std::string, std::function<void()>> cases = {
        {"startup", testStartupConversation}, {"shapes", testRecordShapes},   {"per_token", testPerTokenData},
        {"revoked", testRevokedToken},        {"faults", testFaults},         {"bad_requests", testBadRequests},
        {"media", testMediaRanges},           {"phone_login", testPhoneLogin}, {"state_log", testStateAndLog},
        {"search", testSearchFilters},        {"seed", testDeterministicCatalogue}, {"upload", testUpload},
        {"endpoint_faults", testEndpointFaults}, {"endpoint_fault_flag", testEndpointFaultFlag},
    };
    auto it = cases.find(argv[2]);
    if (it == cases.end()) {
        std::cerr << "unknown case " << argv[2] << "\n";
        return 2;
    }
    // A server that does not start, or JSON of an unexpected type, ends the case here as a
    // failure. Unwinding has already destroyed the case's Server objects by then, so their
    // processes are stopped.
    try {
        it->second();
    } catch (const std::exception& e) {
        std::cerr << "exception: " << e.what() << "\n";
        return 1;
    }
    if (g_failures)
        std::cerr << g_failures << " check(s) failed\n";
    return g_failures ? 1 : 0;
}
