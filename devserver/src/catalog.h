// The demo catalogue: generated once from a seed, read-only afterwards.
#pragma once

#include "util.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

// Top-level types; 64 is the short-drama kind the collection tabs use.
enum TypeId : int { kFilm = 1, kSeries = 2, kVariety = 3, kAnimation = 4, kShort = 64 };

struct Resource {
    int id = 0;
    std::string resolution; // "720p"
    std::string name;       // "高清 720P"
    std::string url;
};

struct Episode {
    int vurlId = 0;
    int sort = 0;
    std::string name;
    int seconds = 0;
    std::vector<Resource> resources; // lowest resolution first
    int defaultResource = 0;         // index into resources
};

struct Title {
    std::int64_t id = 0;
    int index = 0; // position in the catalogue, drives the loose/strict mix
    int tId = kFilm;
    int microType = 0; // short-drama sub-channel, 0 for long videos
    std::string name;
    std::string subtitle;
    std::string className; // genre tag shown as d_class
    int year = 2020;
    std::string releaseDate; // yyyy-mm-dd
    std::string area;
    std::string lang;
    std::vector<std::string> actors;
    std::string director;
    int score10 = 80; // score x 10
    std::vector<std::string> tags;
    std::string synopsis;
    std::string pic;
    std::string previewUrl;
    std::string previewPic;
    std::vector<Episode> episodes;
    int totalEpisodes = 1; // announced total, may exceed the released ones
    bool isEnd = true;
    bool serviceMarks = false; // opening/ending marks set by the service
    int openingEnd = 0;
    int endingStartFromEnd = 0; // seconds before the episode's end
    bool allowCustomMarks = false;
    std::int64_t addedAt = 0;
    std::int64_t updatedAt = 0;
    int hits = 0;
    bool hasUploader = false;
    std::string uploaderName;
    std::string uploaderPic;
    int uploaderVip = 0;
    std::vector<std::int64_t> recommends;

    std::string continuText() const; // "全40集", "更新至第12集", "" for films
    std::string scoreText() const;   // "8.6"
};

struct Comment {
    std::int64_t id = 0;
    std::int64_t vodId = 0;
    std::string content;
    std::string userId;
    std::string username;
    std::string userPic;
    int userVip = 0;
    int likes = 0;
    int dislikes = 0;
    std::int64_t addedAt = 0;
};

struct Shelf {
    int id = 0;
    int channelPid = 0;
    std::string title;
    std::string tag;
    bool wholeChannel = false; // "more" lists the whole channel (no module ids)
    std::vector<std::int64_t> vodIds;
};

struct Banner {
    int type = 1;
    std::string title;
    std::string content;
    std::string pic;
    std::int64_t vodId = 0;
    std::string webUrl;
};

struct ChannelPage {
    int pid = 0;
    std::vector<Banner> banners;
    std::vector<Shelf> shelves;
};

struct Ranking {
    int cateId = 0;
    std::string name;
    std::string pic;
    std::vector<std::int64_t> vodIds;
    std::vector<int> subRankings;
};

struct MicroChannelInfo {
    int type = 0;
    std::string name;
    std::string buttonText;
    std::vector<std::int64_t> vodIds;
};

struct SearchFilter {
    std::string keyword;
    std::string area;
    std::string year;
    std::string tid;
    std::string sort;
};

// Where a pooled media file lives, relative to the media root.
struct MediaPool {
    static std::string poster(int i);      // portrait posters
    static std::string banner(int i);      // 2.52 : 1 banners
    static std::string avatar(int i);
    static std::string adImage(int i);
    static std::string adVideo(int i);
    static std::string episode(int i, const std::string& resolution);
    static std::string shortClip(int i);
    static std::string preview(int i);
    static int posterCount();
    static int bannerCount();
    static int avatarCount();
    static int episodeCount();
    static int shortCount();
    static int previewCount();
    static int episodeSeconds(int i);
    static int shortSeconds(int i);
    static bool episodeHas1080(int i);
};

class Catalog {
public:
    // `mediaBase` is "https://127.0.0.1:<aux>" so that every address follows the port really used.
    Catalog(std::uint32_t seed, std::string mediaBase);

    const std::string& mediaBase() const { return m_base; }
    std::string mediaUrl(const std::string& relative) const { return m_base + "/media/" + relative; }

    const Title* title(std::int64_t vodId) const;
    const Episode* episode(std::int64_t vurlId, const Title** owner = nullptr) const;
    const std::vector<Title>& titles() const { return m_titles; }
    const std::vector<Comment>& comments(std::int64_t vodId) const;

    // Records as the client reads them.
    Json channels() const;
    Json microChannels() const;
    Json categoryPage(int pid) const; // null when there is no such channel
    Json discover() const;
    const Ranking* ranking(int cateId) const;
    Json rankPage(int cateId, int page, int pageSize) const;
    Json subRankPage(int cateId, int page, int pageSize) const;
    Json searchCondition() const;
    Json search(const SearchFilter& filter, int page, int pageSize) const;
    Json moduleList(int showId, int page, int pageSize) const; // null when unknown
    Json choiceList(int pid, int page, int pageSize) const;    // null when unknown
    Json hotSearches(int page, int limit) const;
    Json microList(std::optional<int> microType, int page, int pageSize) const;
    Json vodTypes() const;

    Json videoInfo(const Title& t) const;
    Json vodInfo(const Title& t) const;
    Json playList(const Title& t, int page, int pageSize) const;
    Json resourcesJson(const Episode& e) const;
    Json commentJson(const Comment& c) const;
    Json searchItem(const Title& t) const;
    Json categoryVideo(const Title& t, int shelfId) const;
    Json collectionItem(const Title& t) const; // without the record's own id and time
    Json historyVodSummary(const Title& t) const;

    Json playAds() const;
    Json activityAds() const;
    Json barAd() const;
    Json sideAds() const;
    Json systemConfig() const;
    Json feedbackTags() const;
    Json systemMessages() const; // the ones every user sees
    std::string gameGuideUrl() const;
    std::string oneGameUrl() const;

private:
    void build(Rng& rng);
    void buildTitle(Rng& rng, Title& t);
    void buildPages(Rng& rng);
    void buildComments(Rng& rng);
    std::string url(const std::string& relative) const { return mediaUrl(relative); }
    Json pageOf(const std::vector<const Title*>& items, int page, int pageSize, bool asSearchItems) const;

    std::uint32_t m_seed;
    std::string m_base;
    std::int64_t m_now;
    std::vector<Title> m_titles;
    std::map<std::int64_t, size_t> m_byId;
    std::map<std::int64_t, std::pair<size_t, size_t>> m_byVurl;
    std::map<std::int64_t, std::vector<Comment>> m_comments;
    std::map<int, ChannelPage> m_pages;
    std::map<int, Shelf> m_shelves;
    std::vector<Ranking> m_rankings;
    std::vector<MicroChannelInfo> m_micro;
    std::vector<std::string> m_hot;
};

} // namespace devserver
