/*
 * Invents a complete video catalogue in memory from a seed and renders parts of it as JSON
 * records. The constructor runs build, which creates the titles first, then the indexes by id, the
 * recommendations, the comments and finally the channel pages, shelves and rankings; each step
 * reads what the earlier ones left in m_titles. After that the const look-ups and record methods
 * only read. Dates hang on m_now, taken once at construction, so answers stay consistent while the
 * process runs. Many records switch numbers between JSON integers and decimal text by the parity
 * of an index or id, which gives a client both forms to parse.
 */
#include "catalog.h"

#include "../../app/common/models/ad_wire.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace devserver {
namespace {

// Odd-numbered titles answer in the loose forms the client must accept
// (numbers as decimal text and the like) wherever a record allows it.
bool loose(int index) { return index % 2 == 1; }

// Keeps the value and changes only its JSON type: 7 becomes 7 or "7". Callers derive asText from a
// parity, so a given record has the same form on each request.
Json looseInt(std::int64_t v, bool asText) { return asText ? Json(std::to_string(v)) : Json(v); }

std::string pad2(int i) { return (i < 10 ? "0" : "") + std::to_string(i); }

std::string joined(const std::vector<std::string>& v, const std::string& sep)
{
    std::string out;
    // The separator goes in front of each element but the first, so an empty list gives "" and one
    // name gives no stray separator.
    for (size_t i = 0; i < v.size(); ++i)
        out += (i ? sep : "") + v[i];
    return out;
}

std::string lower(std::string s)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // and the bytes of UTF-8 Chinese text are negative where char is signed.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// These 30 words are combined with each suffix or prefix list, and the product must be at least as
// large as the count asked for in build. The tightest ratio is short dramas: 30 x 8 = 240 names
// for at most 40 titles in a channel. With too few combinations, resize in uniqueNames would pad
// the list with empty names.
const std::vector<std::string> kWordsA = {"长夜", "山河", "星辰", "归途", "迷城", "烈火", "孤岛", "追光", "暗涌", "春风",
                                          "白夜", "繁花", "雪国", "海风", "天际", "故园", "云端", "破晓", "余烬", "旧梦",
                                          "青云", "夜航", "逆流", "镜城", "南风", "北望", "初心", "锦绣", "流金", "月下"};
const std::vector<std::string> kFilmSuffix = {"行动", "之谜", "密码", "往事", "追凶", "迷踪", "危机", "边境", "档案", "奇遇", "之城", "救援"};
const std::vector<std::string> kSeriesSuffix = {"传", "的夏天", "人间", "风云", "少年", "长歌", "往事", "之恋", "岁月", "记事"};
const std::vector<std::string> kVarietySuffix = {"大作战", "来了", "的旅行", "好声音", "研究所", "看世界", "夜话", "挑战赛"};
const std::vector<std::string> kAnimeSuffix = {"物语", "少年团", "奇幻记", "传说", "守护者", "大冒险", "战记", "小队"};
// Unlike the suffix lists, these stand before the word, which is why build passes prefixFirst for
// the short dramas.
const std::vector<std::string> kShortPrefix = {"闪婚后的", "重生之", "总裁的", "逆袭吧", "千金归来：", "神医", "萌宝驾到：", "龙王归来："};

// Surnames and given names give 20 x 20 = 400 combinations. build loops until it holds 48
// different ones, so the two lists must never shrink below that product or the loop would not end.
const std::vector<std::string> kSurnames = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周",
                                            "徐", "孙", "马", "朱", "胡", "郭", "何", "林", "高", "罗"};
const std::vector<std::string> kGiven = {"子轩", "雨桐", "浩然", "思远", "一鸣", "晓雪", "嘉怡", "明哲", "若曦", "天佑",
                                         "梓涵", "俊杰", "诗琪", "文博", "欣怡", "志强", "佳宁", "宇航", "静雯", "泽宇"};

const std::vector<std::string> kFilmTags = {"动作", "喜剧", "爱情", "科幻", "悬疑", "犯罪", "战争", "剧情"};
const std::vector<std::string> kSeriesTags = {"古装", "都市", "悬疑", "爱情", "家庭", "武侠", "职场", "青春"};
const std::vector<std::string> kVarietyTags = {"真人秀", "音乐", "脱口秀", "旅行", "美食", "竞技"};
const std::vector<std::string> kAnimeTags = {"热血", "冒险", "搞笑", "治愈", "科幻", "校园"};

const std::vector<std::string> kAreasFilm = {"大陆", "香港", "台湾", "美国", "韩国", "日本", "英国", "泰国"};
// A repeated entry is a weight: two of the seven places are "大陆", so it is picked twice as often
// as each other area. Any area added to these lists also needs an entry in langOf in buildTitle,
// whose at() throws for an unknown key.
const std::vector<std::string> kAreasSeries = {"大陆", "大陆", "香港", "台湾", "韩国", "日本", "美国"};
const std::vector<std::string> kAreasVariety = {"大陆", "大陆", "韩国", "台湾"};
const std::vector<std::string> kAreasAnime = {"日本", "日本", "大陆", "美国"};

const std::vector<std::string> kSubtitles = {"一段跨越山海的追寻", "真相只有一个", "命运在此刻转折", "少年意气，快意恩仇",
                                             "平凡人的不平凡", "每一次相遇都是重逢", "黑夜过后总有黎明", "笑着笑着就哭了",
                                             "城市深处的秘密", "风起于青萍之末", "爱与勇气的冒险", "十年一觉，大梦初醒"};
const std::vector<std::string> kPlots = {
    "一位普通的年轻人意外卷入一桩尘封多年的旧案，在层层迷雾中逐渐接近真相。",
    "两个性格迥异的人因一次偶然相识，从针锋相对到彼此扶持，走过人生中最难忘的一段岁月。",
    "小镇上接连发生离奇事件，一支临时组成的小队必须在七天之内找出幕后之人。",
    "家族企业陷入危机，远走他乡的长子回到故乡，面对父辈留下的恩怨与承诺。",
    "在遥远的未来，人类与人工智能共同生活，一场意外让这份平衡摇摇欲坠。",
    "她从一名实习生做起，凭着一股不服输的劲头，在繁华都市里闯出属于自己的天地。",
    "江湖风波再起，少年剑客背负师门遗命，踏上寻找传说秘籍的旅程。",
    "一群热爱音乐的年轻人组成乐队，在梦想与现实之间寻找答案。",
};
const std::vector<std::string> kPlotEnds = {"故事温暖而克制，值得细细品味。", "节奏紧凑，悬念迭起。", "笑点与泪点并存，适合全家观看。",
                                            "画面精美，配乐动人。", "口碑持续发酵，被观众称为年度惊喜。"};

const std::vector<std::string> kCommentTexts = {"太好看了，一口气看完！", "演员演技在线，剧情也很紧凑。", "配乐绝了，单曲循环中。",
                                                "前几集有点慢，后面越来越精彩。", "结局有点意外，期待第二季。", "画质很清晰，追剧体验很好。",
                                                "这个角色塑造得太立体了。", "二刷了，细节满满。", "适合周末和家人一起看。",
                                                "节奏再快一点就完美了。", "剧本扎实，每一集都有看点。", "弹幕比剧还好笑哈哈哈。"};
// The position in this list is the commenter's identity: buildComments derives the user id, avatar
// and VIP flag from it, so reordering the names changes who is who.
const std::vector<std::string> kCommenters = {"追剧小能手", "月光宝盒", "南山南", "星河长明", "一只大橘", "夜猫子",
                                              "风吹麦浪", "小鹿乱撞", "Jasper", "柠檬不萌", "山海", "Echo",
                                              "大白", "北极熊", "橙子", "路人甲"};

// One short-drama channel: the type number stored in its titles, its display name, the text of its
// jump button and the number of titles to create.
struct MicroSpec {
    int type;
    const char* name;
    // May be null; build stores that as an empty string, since a std::string must not be made from
    // a null pointer.
    const char* button;
    int count;
};
// The types run 1 to 4 in this order, and buildPages relies on it: it finds the titles of a
// short-drama shelf by the position of the tag in shortTags, so both lists must name the same
// genres in the same order.
const MicroSpec kMicroSpecs[] = {{1, "都市", "点击观看完整短剧", 35}, {2, "古装", "", 32}, {3, "甜宠", nullptr, 40}, {4, "逆袭", "立即看全集", 31}};

// A ranking's id, name, maximum length and the ids of its related rankings. The rule that chooses
// its titles is not here but in the switch in buildPages, so a new entry needs a case there too,
// or it gets the newest films of the default branch.
struct RankSpec {
    int cateId;
    const char* name;
    int limit;
    // Each id must itself appear in kRankSpecs, because subRankPage dereferences the look-up
    // result without testing for null.
    std::vector<int> subs;
};
// The first two entries must stay the film and the series ranking: playAds and activityAds take
// their video ids from m_rankings by position 0 and 1, not by cateId.
const std::vector<RankSpec> kRankSpecs = {
    {101, "电影热播榜", 30, {105, 109, 112}}, {102, "电视剧热播榜", 30, {106, 107, 108}}, {103, "综艺热播榜", 13, {}},
    {104, "动漫热播榜", 30, {110}},           {105, "高分电影榜", 30, {101, 112}},      {106, "悬疑剧集榜", 20, {102}},
    {107, "古装剧榜", 20, {102}},             {108, "韩剧榜", 20, {102}},               {109, "动作电影榜", 20, {101}},
    {110, "日漫榜", 20, {104}},               {111, "短剧热榜", 30, {}},                {112, "新片榜", 24, {101, 105}},
};

std::string typeName(int tId)
{
    switch (tId) {
    case kFilm: return "电影";
    case kSeries: return "电视剧";
    case kVariety: return "综艺";
    case kAnimation: return "动漫";
    default: return "短剧";
    }
}

} // namespace

// ---- media pool (the file names scripts/gen-media writes) ----

std::string MediaPool::poster(int i) { return "posters/poster_" + pad2(i % posterCount() + 1) + ".jpg"; }
// The index wraps round the pool and file numbers start at 1, so any non-negative index names one
// of the files: with 8 banners, index 16 gives banner_01 and index 9 gives banner_02.
std::string MediaPool::banner(int i) { return "banners/banner_" + pad2(i % bannerCount() + 1) + ".jpg"; }
std::string MediaPool::avatar(int i) { return "avatars/avatar_" + std::to_string(i % avatarCount() + 1) + ".png"; }
// Advertisement files are addressed by their own number and do not wrap, so a caller must pass the
// number of a file in the pool.
std::string MediaPool::adImage(int i) { return "ads/ad_image_" + std::to_string(i) + ".jpg"; }
std::string MediaPool::adVideo(int i) { return "ads/ad_video_" + std::to_string(i) + ".mp4"; }
std::string MediaPool::episode(int i, const std::string& res)
{
    return "episodes/episode_" + std::to_string(i % episodeCount() + 1) + "_" + res + ".mp4";
}
std::string MediaPool::shortClip(int i) { return "shorts/short_" + std::to_string(i % shortCount() + 1) + ".mp4"; }
std::string MediaPool::preview(int i) { return "previews/preview_" + std::to_string(i % previewCount() + 1) + ".mp4"; }
int MediaPool::posterCount() { return 24; }
int MediaPool::bannerCount() { return 8; }
int MediaPool::avatarCount() { return 8; }
int MediaPool::episodeCount() { return 4; }
int MediaPool::shortCount() { return 6; }
int MediaPool::previewCount() { return 3; }
int MediaPool::episodeSeconds(int i)
{
    // Lengths in seconds, in the order of the files: entry 0 belongs to episode_1. The table needs
    // as many entries as episodeCount returns, and it must take the same index as episode so that
    // the length fits the clip.
    static const int s[] = {75, 100, 130, 160};
    return s[i % episodeCount()];
}
int MediaPool::shortSeconds(int i)
{
    static const int s[] = {20, 24, 28, 22, 26, 30};
    return s[i % shortCount()];
}
// Only the first two of the four clips offer 1080p: indexes 0 and 1 do, 2 and 3 do not, and 4
// wraps round to 0 and does again.
bool MediaPool::episodeHas1080(int i) { return i % episodeCount() < 2; }

// ---- titles ----

std::string Title::continuText() const
{
    if (tId == kFilm)
        return "";
    // Counts the episodes that exist, not totalEpisodes. A running series with 12 of 25 episodes
    // reads "更新至第12集", and a finished one with 24 reads "全24集".
    int released = static_cast<int>(episodes.size());
    if (tId == kVariety)
        return isEnd ? "全" + std::to_string(released) + "期" : "更新至第" + std::to_string(released) + "期";
    return isEnd ? "全" + std::to_string(released) + "集" : "更新至第" + std::to_string(released) + "集";
}

// Scores are held as tenths in an integer, which avoids floating-point rounding in the text: 87
// gives "8.7" and 90 gives "9.0".
std::string Title::scoreText() const { return std::to_string(score10 / 10) + "." + std::to_string(score10 % 10); }

Catalog::Catalog(std::uint32_t seed, std::string mediaBase) : m_seed(seed), m_base(std::move(mediaBase)), m_now(nowSeconds())
{
    // All random choices come from this one generator in a fixed sequence. Adding or removing a
    // single draw in build or the methods it calls shifts everything drawn after it, so the same
    // seed then yields another catalogue.
    Rng rng(seed);
    build(rng);
}

void Catalog::build(Rng& rng)
{
    // How many titles of one type to create and which suffixes their names use.
    struct Plan {
        int tId;
        int count;
        const std::vector<std::string>* suffix;
    };
    // The order fixes the index ranges: films take 0 to 109, series 110 to 199, variety shows 200
    // to 244 and animation 245 to 309, with the short dramas after them. Since the parity of the
    // index decides the form of many records, changing a count here also changes how later titles
    // are rendered.
    const Plan plans[] = {{kFilm, 110, &kFilmSuffix}, {kSeries, 90, &kSeriesSuffix}, {kVariety, 45, &kVarietySuffix}, {kAnimation, 65, &kAnimeSuffix}};

    std::vector<std::string> actors;
    {
        std::set<std::string> seen;
        // The set rejects repeats, so the pool holds 48 different names. The vector keeps them in
        // the order drawn, which keeps the later picks independent of the set's sorting.
        while (actors.size() < 48) {
            std::string n = rng.pick(kSurnames) + rng.pick(kGiven);
            if (seen.insert(n).second)
                actors.push_back(n);
        }
    }

    // Forms every combination of the two lists, shuffles them and keeps the first count. Names are
    // therefore distinct within one call but not between calls: "往事" is both a film and a series
    // suffix, so a film and a series can share a name.
    auto uniqueNames = [&](const std::vector<std::string>& a, const std::vector<std::string>& b, bool prefixFirst, int count) {
        std::vector<std::string> all;
        for (const auto& x : a)
            for (const auto& y : b)
                all.push_back(prefixFirst ? y + x : x + y);
        // A Fisher-Yates shuffle from the back: place i - 1 is swapped with a random place from 0
        // to i - 1, itself included. It stops at 1 because a single remaining element has nowhere
        // to go.
        for (size_t i = all.size(); i > 1; --i)
            std::swap(all[i - 1], all[static_cast<size_t>(rng.below(static_cast<int>(i)))]);
        all.resize(static_cast<size_t>(count));
        return all;
    };

    // Runs on across all channels and the short dramas, so indexes and ids are unique in the whole
    // catalogue and the index equals the position in m_titles.
    int index = 0;
    for (const Plan& p : plans) {
        auto names = uniqueNames(kWordsA, *p.suffix, false, p.count);
        for (int i = 0; i < p.count; ++i) {
            Title t;
            t.index = index;
            // The index is copied one line earlier because this line advances it: index 0 gets id
            // 10001, index 1 gets 10002, and id - 10001 is always the index.
            t.id = 10001 + index++;
            t.tId = p.tId;
            t.name = names[static_cast<size_t>(i)];
            // The newest few of every channel were added in the last days, for the "上新" badges.
            t.addedAt = i < 8 ? m_now - i * 86400 - rng.below(3600) : m_now - rng.range(9, 700) * 86400L;
            // Each pick is independent, so one name can occur twice in the same cast.
            for (int k = 0; k < 3; ++k)
                t.actors.push_back(rng.pick(actors));
            t.director = rng.pick(actors);
            // buildTitle reads the index, id, type, name, date and the first two actors, so all of
            // these must be set before the call.
            buildTitle(rng, t);
            m_titles.push_back(std::move(t));
        }
    }
    // Short dramas follow the same steps as the other titles but are grouped by micro channel.
    // Names are drawn afresh for each channel, so two channels may hold titles with the same name.
    for (const MicroSpec& m : kMicroSpecs) {
        MicroChannelInfo info;
        info.type = m.type;
        info.name = m.name;
        info.buttonText = m.button ? m.button : "";
        auto names = uniqueNames(kWordsA, kShortPrefix, true, m.count);
        for (int i = 0; i < m.count; ++i) {
            Title t;
            t.index = index;
            t.id = 10001 + index++;
            t.tId = kShort;
            t.microType = m.type;
            t.name = names[static_cast<size_t>(i)];
            t.addedAt = m_now - rng.range(0, 120) * 86400L;
            for (int k = 0; k < 2; ++k)
                t.actors.push_back(rng.pick(actors));
            t.director = rng.pick(actors);
            buildTitle(rng, t);
            info.vodIds.push_back(t.id);
            m_titles.push_back(std::move(t));
        }
        m_micro.push_back(std::move(info));
    }

    // The maps store positions, not pointers, and are filled once all titles are in place. From
    // here on m_titles must not be reordered or have elements removed, or ids would lead to the
    // wrong title.
    for (size_t i = 0; i < m_titles.size(); ++i) {
        m_byId[m_titles[i].id] = i;
        for (size_t e = 0; e < m_titles[i].episodes.size(); ++e)
            m_byVurl[m_titles[i].episodes[e].vurlId] = {i, e};
    }
    // Recommendations: six others of the same kind.
    for (Title& t : m_titles) {
        // The candidates are rebuilt for each title: all others of its type, without the title
        // itself. For short dramas the micro channel plays no part.
        std::vector<std::int64_t> same;
        for (const Title& o : m_titles)
            if (o.tId == t.tId && o.id != t.id)
                same.push_back(o.id);
        // Taking each chosen id out of the candidates prevents repeats. The test for an empty list
        // ends the loop early when a type has fewer than six other titles.
        for (int k = 0; k < 6 && !same.empty(); ++k) {
            size_t at = static_cast<size_t>(rng.below(static_cast<int>(same.size())));
            t.recommends.push_back(same[at]);
            same.erase(same.begin() + static_cast<long>(at));
        }
    }
    buildComments(rng);
    buildPages(rng);
}

// Fills in everything that follows from the type and the basic data build has set: area, language,
// dates, texts, pictures and finally the released episodes. The type decides both the word lists
// and the way episodes are counted.
void Catalog::buildTitle(Rng& rng, Title& t)
{
    const std::vector<std::string>* tags = &kFilmTags;
    const std::vector<std::string>* areas = &kAreasFilm;
    switch (t.tId) {
    case kSeries: tags = &kSeriesTags; areas = &kAreasSeries; break;
    case kVariety: tags = &kVarietyTags; areas = &kAreasVariety; break;
    case kAnimation: tags = &kAnimeTags; areas = &kAreasAnime; break;
    case kShort: tags = &kSeriesTags; areas = &kAreasVariety; break;
    default: break;
    }
    // Short dramas are always from the mainland, so the area list chosen for them above is not
    // consulted.
    t.area = t.tId == kShort ? "大陆" : rng.pick(*areas);
    static const std::map<std::string, std::string> langOf = {{"大陆", "国语"}, {"香港", "粤语"}, {"台湾", "国语"}, {"美国", "英语"},
                                                              {"英国", "英语"}, {"韩国", "韩语"}, {"日本", "日语"}, {"泰国", "泰语"}};
    t.lang = langOf.at(t.area);
    // A title added within the last 400 days gets 2025 or 2024; an older one gets a year from 2008
    // to 2024. The test compares with m_now, so addedAt has to be set first.
    t.year = t.addedAt > m_now - 400 * 86400L ? 2025 - rng.below(2) : rng.range(2008, 2024);
    // The day stops at 28, so every month gives a valid date without a calendar. pad2 keeps the
    // form fixed, as in 2024-03-07.
    t.releaseDate = std::to_string(t.year) + "-" + pad2(rng.range(1, 12)) + "-" + pad2(rng.range(1, 28));
    t.className = rng.pick(*tags);
    t.tags.push_back(t.className);
    // The second draw may hit the first tag again. It is then dropped, so a title carries one or
    // two tags and never the same one twice.
    std::string second = rng.pick(*tags);
    if (second != t.className)
        t.tags.push_back(second);
    // In tenths of a point: 52 to 97 stands for 5.2 to 9.7.
    t.score10 = rng.range(52, 97);
    t.hits = rng.range(1000, 2000000);
    t.subtitle = rng.pick(kSubtitles);
    // Reads two actors without a check, so each caller must have added at least two.
    t.synopsis = "《" + t.name + "》：" + rng.pick(kPlots) + "由" + t.actors[0] + "、" + t.actors[1] + "主演。" + rng.pick(kPlotEnds);
    t.pic = url(MediaPool::poster(t.index));
    if (t.tId != kShort && rng.chance(50)) {
        t.previewUrl = url(MediaPool::preview(t.index));
        // An offset of 7 in a pool of 24 posters makes sure that the still differs from the
        // title's own poster: index 20 has poster_21, and 27 wraps round to poster_04.
        t.previewPic = url(MediaPool::poster(t.index + 7));
    }
    if (t.tId == kShort && rng.chance(50)) {
        t.hasUploader = true;
        t.uploaderName = rng.pick(kCommenters) + "剧场";
        t.uploaderPic = url(MediaPool::avatar(t.index));
        t.uploaderVip = rng.below(4);
    }

    int released = 1;
    switch (t.tId) {
    case kFilm:
        // One film in ten or so comes in two parts. Films are complete from the start, so both
        // parts are released.
        t.totalEpisodes = rng.chance(10) ? 2 : 1;
        released = t.totalEpisodes;
        t.isEnd = true;
        break;
    case kShort:
        t.totalEpisodes = rng.range(10, 60);
        t.isEnd = rng.chance(70);
        // A running title has 40 to 90 percent of its planned episodes, rounded down by the
        // integer division: 25 planned at 50 percent gives 12. The product must be formed before
        // the division, or the percentage would become 0.
        released = t.isEnd ? t.totalEpisodes : std::max(3, t.totalEpisodes * rng.range(40, 90) / 100);
        break;
    default: {
        bool variety = t.tId == kVariety;
        t.totalEpisodes = variety ? rng.range(4, 20) : rng.range(t.tId == kAnimation ? 12 : 8, 60);
        t.isEnd = rng.chance(65);
        // The floor of 1 matters beyond this method: vodInfo and microList take the first episode
        // of a title without asking whether there is one.
        released = t.isEnd ? t.totalEpisodes : std::max(1, t.totalEpisodes * rng.range(40, 90) / 100);
        t.allowCustomMarks = true;
        // Variety shows accept custom marks but never bring marks of their own. The two mark
        // values are set only when this flag is true; otherwise they keep their initial values.
        t.serviceMarks = t.tId != kVariety && rng.chance(45);
        if (t.serviceMarks) {
            t.openingEnd = rng.range(8, 20);
            t.endingStartFromEnd = rng.range(10, 20);
        }
        break;
    }
    }
    // A series still on air was updated recently.
    t.updatedAt = t.isEnd ? t.addedAt : std::max(t.addedAt, m_now - rng.below(10) * 86400L);

    // Drawn once for the title, but it is only half of the condition: the clip behind an episode
    // must exist in 1080p as well, so a title can offer 1080p for some episodes and not for
    // others.
    bool offer1080 = rng.chance(70);
    for (int ep = 1; ep <= released; ++ep) {
        Episode e;
        // Packs title and episode into one number: episode 3 of title 10001 is 1000103. This is
        // unique only below 100 episodes for a title; the ranges above allow at most 60.
        e.vurlId = static_cast<int>(t.id * 100 + ep);
        e.sort = ep;
        // A one-part film is called "正片", and the parts of a two-part film "上" and "下". The other
        // types number their episodes, variety shows with "期" and the rest with "集".
        if (t.tId == kFilm)
            e.name = released == 1 ? "正片" : (ep == 1 ? "上" : "下");
        else if (t.tId == kVariety)
            e.name = "第" + std::to_string(ep) + "期";
        else
            e.name = "第" + std::to_string(ep) + "集";
        if (t.tId == kShort) {
            // Neighbouring episodes take neighbouring clips, and the start moves with the title.
            // Index 5, episode 1 gives 6, which wraps round to short_1. Length and address must
            // use the same number, or the stated duration would not fit the clip.
            int pool = t.index + ep;
            e.seconds = MediaPool::shortSeconds(pool);
            // Short dramas have this one resource and leave defaultResource untouched. Since
            // vodInfo and playList use that field as an index into resources, its initial value
            // has to be 0 here.
            e.resources.push_back({1, "540p", "高清 540P", url(MediaPool::shortClip(pool))});
        } else {
            int pool = t.index + ep;
            e.seconds = MediaPool::episodeSeconds(pool);
            e.resources.push_back({1, "360p", "标清 360P", url(MediaPool::episode(pool, "360p"))});
            e.resources.push_back({2, "720p", "高清 720P", url(MediaPool::episode(pool, "720p"))});
            if (offer1080 && MediaPool::episodeHas1080(pool))
                e.resources.push_back({3, "1080p", "超清 1080P", url(MediaPool::episode(pool, "1080p"))});
            // A position in resources, not a resource id: 1 selects the 720p entry, whose id is 2.
            // It is always valid because 360p and 720p are both added unconditionally.
            e.defaultResource = 1;
        }
        t.episodes.push_back(std::move(e));
    }
}

void Catalog::buildComments(Rng& rng)
{
    // Counts on through all titles, so a comment id is unique in the whole catalogue and not only
    // within its video.
    std::int64_t nextId = 900001;
    for (const Title& t : m_titles) {
        // The first 20 titles, all films, get 25 to 40 comments, enough to fill several pages at
        // ordinary page sizes; the others get 0 to 15.
        int count = t.index < 20 ? rng.range(25, 40) : rng.below(16);
        // The entry is created even when count is 0, so such a title has an empty list of its own.
        std::vector<Comment>& list = m_comments[t.id];
        for (int i = 0; i < count; ++i) {
            Comment c;
            c.id = nextId++;
            c.vodId = t.id;
            c.content = rng.pick(kCommentTexts);
            // One number decides the whole identity, so the same person looks alike under every
            // video. For example, 3 gives user id 5003, the fourth name, avatar_4 and, as a
            // multiple of 3, the VIP flag.
            int who = rng.below(static_cast<int>(kCommenters.size()));
            c.userId = std::to_string(5000 + who);
            c.username = kCommenters[static_cast<size_t>(who)];
            c.userPic = url(MediaPool::avatar(who));
            c.userVip = who % 3 == 0 ? 1 : 0;
            c.likes = rng.below(999);
            c.dislikes = rng.below(30);
            // Counted in hours over the last 90 days, so several comments can fall on one day at
            // different times.
            c.addedAt = m_now - rng.range(1, 90 * 24) * 3600L;
            list.push_back(std::move(c));
        }
        // Comments are drawn with random dates, so they are put newest first here once, and
        // readers of the list need not sort.
        std::sort(list.begin(), list.end(), [](const Comment& a, const Comment& b) { return a.addedAt > b.addedAt; });
    }
}

// Prepares what the channel, shelf, ranking and hot-search endpoints hand out. Only title ids are
// kept in the results; the Title pointers used for sorting live no longer than this method.
void Catalog::buildPages(Rng& rng)
{
    // Selects the titles of one type, most popular first. An empty tag or area means no
    // restriction; a tag may match either of a title's tags.
    auto byHits = [this](int tId, const std::string& tag, const std::string& area) {
        std::vector<const Title*> v;
        for (const Title& t : m_titles)
            if (t.tId == tId && (tag.empty() || std::find(t.tags.begin(), t.tags.end(), tag) != t.tags.end()) && (area.empty() || t.area == area))
                v.push_back(&t);
        std::sort(v.begin(), v.end(), [](const Title* a, const Title* b) { return a->hits > b->hits; });
        return v;
    };
    // Turns sorted pointers into ids and cuts the list at limit; a shorter list is taken whole.
    auto ids = [](const std::vector<const Title*>& v, size_t limit) {
        std::vector<std::int64_t> out;
        for (size_t i = 0; i < v.size() && i < limit; ++i)
            out.push_back(v[i]->id);
        return out;
    };

    // Channel pages: banners of every click type, a newest-first shelf and one shelf per genre.
    struct PageSpec {
        int pid;
        int tId;
        int banners;
        const std::vector<std::string>* tags;
    };
    // The position plus one must equal the micro type in kMicroSpecs, because the shelf loop below
    // derives the type from it.
    const std::vector<std::string> shortTags = {"都市", "古装", "甜宠", "逆袭"};
    const PageSpec specs[] = {{1, kFilm, 8, &kFilmTags}, {2, kSeries, 5, &kSeriesTags}, {3, kVariety, 4, &kVarietyTags},
                              {4, kAnimation, 3, &kAnimeTags}, {16, kShort, 1, &shortTags}};
    // Every click kind appears: 1 opens a video, 3/13/21/103 a web page, 2 does nothing.
    const std::map<int, std::vector<int>> bannerTypes = {
        {1, {1, 3, 2, 13, 1, 21, 103, 1}}, {2, {1, 103, 21, 2, 1}}, {3, {1, 13, 2, 3}}, {4, {1, 21, 1}}, {16, {1}}};
    // Counts on over all pages, because m_shelves is one map for all channels and moduleList
    // receives nothing but the shelf id.
    int shelfId = 1;
    for (const PageSpec& s : specs) {
        ChannelPage page;
        page.pid = s.pid;
        auto popular = byHits(s.tId, "", "");
        for (int b = 0; b < s.banners; ++b) {
            Banner banner;
            // The type list of a page must have at least as many entries as the page has banners;
            // neither index here is checked.
            banner.type = bannerTypes.at(s.pid)[static_cast<size_t>(b)];
            // Takes every second title of the popularity list: banners 0, 1 and 2 show ranks 1, 3
            // and 5. Eight banners therefore need at least 15 titles in the channel.
            const Title* t = popular[static_cast<size_t>(b * 2)];
            banner.pic = url(MediaPool::banner(s.pid + b));
            if (banner.type == 1) {
                banner.vodId = t->id;
                banner.title = t->name;
                banner.content = t->subtitle;
            } else if (banner.type == 2) {
                banner.title = typeName(s.tId) + "专题 · 敬请期待";
                banner.content = "专题页筹备中";
            } else {
                banner.title = "Velmoro 活动 " + std::to_string(b + 1);
                banner.content = "点击了解详情";
                // The series page carries the one web banner without an address.
                banner.webUrl = (s.pid == 2 && banner.type == 103) ? "" : m_base + "/promo/" + std::to_string(s.pid * 10 + b);
            }
            page.banners.push_back(std::move(banner));
        }

        // Sorts a copy, because popular is still needed in its own order for the hot shelf and the
        // short-drama shelves.
        std::vector<const Title*> newest = popular;
        std::sort(newest.begin(), newest.end(), [](const Title* a, const Title* b) { return a->addedAt > b->addedAt; });
        // The true flag marks a shelf that stands for the whole channel: categoryPage then sends
        // an empty show_id and show_pid instead of the ids.
        Shelf latest{shelfId++, s.pid, "最新上线", "new", true, ids(newest, 16)};
        // Each shelf is stored twice: by id for moduleList and inside its page for categoryPage.
        // Both copies must be made after the shelf is complete, or the two endpoints would
        // disagree.
        m_shelves[latest.id] = latest;
        page.shelves.push_back(latest);
        Shelf hot{shelfId++, s.pid, "热播推荐", "hot", false, ids(popular, 40)};
        m_shelves[hot.id] = hot;
        page.shelves.push_back(hot);
        for (const std::string& tag : *s.tags) {
            std::vector<const Title*> v;
            if (s.tId == kShort) {
                // Works out the position of the tag from its address within the vector, then adds
                // 1: "甜宠" is at position 2 and gives micro type 3. This holds only while the loop
                // variable is a reference; a copy would have an unrelated address.
                int type = static_cast<int>(&tag - s.tags->data()) + 1;
                for (const Title* t : popular)
                    if (t->microType == type)
                        v.push_back(t);
            } else {
                v = byHits(s.tId, tag, "");
            }
            // A genre with fewer than four titles gets no shelf. The check stands before
            // shelfId++, so a skipped genre uses up no number.
            if (v.size() < 4)
                continue;
            Shelf shelf{shelfId++, s.pid, tag + (s.tId == kShort ? "短剧" : ""), tag, false, ids(v, 60)};
            m_shelves[shelf.id] = shelf;
            page.shelves.push_back(shelf);
        }
        m_pages[s.pid] = std::move(page);
    }

    for (const RankSpec& r : kRankSpecs) {
        Ranking rank;
        rank.cateId = r.cateId;
        rank.name = r.name;
        // Rankings 103, 107 and 111 leave a remainder of 3 and go without a picture. discover
        // sends that as null and rankPage as an empty string.
        rank.pic = r.cateId % 4 == 3 ? "" : url(MediaPool::banner(r.cateId));
        rank.subRankings = r.subs;
        std::vector<const Title*> v;
        switch (r.cateId) {
        case 101: v = byHits(kFilm, "", ""); break;
        case 102: v = byHits(kSeries, "", ""); break;
        case 103: v = byHits(kVariety, "", ""); break;
        case 104: v = byHits(kAnimation, "", ""); break;
        case 105:
            v = byHits(kFilm, "", "");
            // byHits has already sorted by popularity, and the stable sort keeps that order among
            // equal scores, so two films with 8.7 stay ranked by hits.
            std::stable_sort(v.begin(), v.end(), [](const Title* a, const Title* b) { return a->score10 > b->score10; });
            break;
        case 106: v = byHits(kSeries, "悬疑", ""); break;
        case 107: v = byHits(kSeries, "古装", ""); break;
        case 108: v = byHits(kSeries, "", "韩国"); break;
        case 109: v = byHits(kFilm, "动作", ""); break;
        case 110: v = byHits(kAnimation, "", "日本"); break;
        case 111: v = byHits(kShort, "", ""); break;
        default:
            v = byHits(kFilm, "", "");
            std::stable_sort(v.begin(), v.end(), [](const Title* a, const Title* b) { return a->addedAt > b->addedAt; });
            break;
        }
        // Cuts the list for good: rankPage reports this shortened length as its total, for example
        // at most 13 for ranking 103.
        rank.vodIds = ids(v, static_cast<size_t>(r.limit));
        m_rankings.push_back(std::move(rank));
    }

    // Builds ten hot searches in order: the four top series, three films up to the size of 7, the
    // top animation, one actor and one genre. The limits test the total size of m_hot, so the
    // loops depend on running in this order.
    for (const Title* t : byHits(kSeries, "", ""))
        if (m_hot.size() < 4)
            m_hot.push_back(t->name);
    for (const Title* t : byHits(kFilm, "", ""))
        if (m_hot.size() < 7)
            m_hot.push_back(t->name);
    m_hot.push_back(byHits(kAnimation, "", "")[0]->name);
    m_hot.push_back(m_titles[0].actors[0]);
    // A genre works as a search term because search also compares the keyword with the tags.
    m_hot.push_back("悬疑");
    (void)rng;
}

// ---- look-ups ----

const Title* Catalog::title(std::int64_t vodId) const
{
    // The pointer leads into m_titles and belongs to the catalogue; an unknown id gives null.
    // Record methods that dereference the result directly pass ids that were taken from m_titles
    // itself.
    auto it = m_byId.find(vodId);
    return it == m_byId.end() ? nullptr : &m_titles[it->second];
}

const Episode* Catalog::episode(std::int64_t vurlId, const Title** owner) const
{
    // owner is optional and is written only on success. When the id is unknown, the caller's
    // pointer keeps its old value, so the returned pointer has to be tested first.
    auto it = m_byVurl.find(vurlId);
    if (it == m_byVurl.end())
        return nullptr;
    const Title& t = m_titles[it->second.first];
    if (owner)
        *owner = &t;
    return &t.episodes[it->second.second];
}

const std::vector<Comment>& Catalog::comments(std::int64_t vodId) const
{
    // The method returns a reference, so the empty answer for an unknown id must outlive the call;
    // a local vector would leave the caller with a dangling reference.
    static const std::vector<Comment> none;
    auto it = m_comments.find(vodId);
    return it == m_comments.end() ? none : it->second;
}

const Ranking* Catalog::ranking(int cateId) const
{
    for (const Ranking& r : m_rankings)
        if (r.cateId == cateId)
            return &r;
    return nullptr;
}

// ---- records ----

Json Catalog::channels() const
{
    Json list = Json::array();
    const std::pair<int, int> plain[] = {{1, kFilm}, {2, kSeries}, {3, kVariety}, {4, kAnimation}, {16, kShort}};
    for (auto [pid, tId] : plain) {
        // The even page ids 2, 4 and 16 send their numbers as text, and 1 and 3 as integers.
        bool asText = pid % 2 == 0;
        Json c;
        c["pid"] = looseInt(pid, asText);
        c["t_id"] = looseInt(tId, asText);
        c["is_show_kenny"] = pid == 16 ? 1 : 0;
        c["name"] = typeName(tId);
        c["type"] = pid == 2 ? Json(nullptr) : Json("");
        list.push_back(c);
    }
    Json game;
    game["pid"] = 90;
    game["t_id"] = 0;
    game["is_show_kenny"] = 0;
    game["name"] = "游戏中心";
    game["type"] = "game";
    game["extra"] = gameGuideUrl();
    // Cuts the scheme off the base address and puts only "//" in front, which gives a
    // scheme-relative address. The + 3 skips the three characters of "://".
    game["one_guide_pic"] = "//" + m_base.substr(m_base.find("://") + 3) + "/media/misc/game_guide.jpg";
    list.push_back(game);

    Json one;
    one["pid"] = "91";
    one["t_id"] = 0;
    one["is_show_kenny"] = 0;
    one["name"] = "小游戏";
    one["type"] = "oneGame";
    std::string hostPort = m_base.substr(m_base.find("://") + 3);
    // Takes the port with its colon, so "host:8080" gives ":8080". The base address must name a
    // port: without a colon, find returns npos and substr throws std::out_of_range.
    std::string port = hostPort.substr(hostPort.find(':'));
    Json rules = Json::array();
    // The three rules give the domain in different forms: a full address, one without a scheme,
    // and one with ftp and an empty codeRules.
    rules.push_back({{"domain", oneGameUrl()}, {"codeRules", "A1"}});
    rules.push_back({{"domain", "localhost" + port + "/game/one"}, {"codeRules", "B2"}});
    rules.push_back({{"domain", "ftp://127.0.0.1/game/one"}, {"codeRules", ""}});
    one["extra"] = {{"webCodeRules", rules}};
    list.push_back(one);
    return list;
}

// Returns host, port and path without a scheme, in contrast to oneGameUrl, which keeps the full
// base address.
std::string Catalog::gameGuideUrl() const { return m_base.substr(m_base.find("://") + 3) + "/game/guide"; }
std::string Catalog::oneGameUrl() const { return m_base + "/game/one"; }

Json Catalog::microChannels() const
{
    Json list = Json::array();
    for (const MicroChannelInfo& m : m_micro) {
        Json c;
        c["related_types"] = {{"micro_type", m.type % 2 == 0 ? Json(std::to_string(m.type)) : Json(m.type)}};
        c["channel_name"] = m.name;
        // Channel 3 leaves the key out altogether, while channel 2 sends it as an empty string, so
        // a reader meets both kinds of missing text.
        if (m.type != 3)
            c["jump_button_text"] = m.buttonText;
        list.push_back(c);
    }
    return list;
}

Json Catalog::categoryVideo(const Title& t, int shelfId) const
{
    // Odd titles turn most numbers into text, but vod_id and vod_year use the opposite condition.
    // With index 1, vod_id is an integer and id is text, although both hold the same number, so
    // each record mixes the two forms.
    bool l = loose(t.index);
    Json v;
    v["vod_id"] = looseInt(t.id, !l);
    v["c_name"] = t.name;
    v["cf_name"] = t.subtitle;
    v["c_pic"] = t.pic;
    v["parent_id"] = looseInt(shelfId, l);
    v["vod_pic"] = t.pic;
    // Every seventh title leaves out vod_name: the card falls back to c_name.
    if (t.index % 7 != 3)
        v["vod_name"] = t.name;
    // A score of 87 is sent as the number 8.7 for an odd title and as the text "8.7" for an even
    // one.
    v["vod_scroe"] = l ? Json(t.score10 / 10.0) : Json(t.scoreText());
    v["vod_year"] = looseInt(t.year, !l);
    v["id"] = looseInt(t.id, l);
    v["vod_continu"] = t.continuText();
    v["vod_douban_score"] = t.scoreText();
    v["t_id"] = looseInt(t.tId, l);
    v["vod_filmtime"] = t.releaseDate;
    v["vod_actor"] = joined(t.actors, ",");
    v["vod_use_content"] = t.synopsis;
    v["d_class"] = t.className;
    v["d_type"] = looseInt(t.tId, l);
    v["vod_area"] = t.area;
    v["is_end"] = t.isEnd;
    v["tags"] = t.tags;
    v["update_time"] = looseInt(t.updatedAt, l);
    return v;
}

// Renders one prepared channel page: its banners, then its shelves with their first titles, then a
// time window. A page id without a page gives JSON null.
Json Catalog::categoryPage(int pid) const
{
    auto it = m_pages.find(pid);
    if (it == m_pages.end())
        return nullptr;
    const ChannelPage& page = it->second;
    Json data;
    Json banners = Json::array();
    for (size_t i = 0; i < page.banners.size(); ++i) {
        const Banner& b = page.banners[i];
        // Goes by the banner's place on the page, not by the title it opens, so neighbouring
        // banners always differ in form.
        bool l = i % 2 == 1;
        Json j;
        j["pid"] = looseInt(pid, l);
        j["title"] = b.title;
        j["content"] = b.content;
        j["slide_pic"] = b.pic;
        j["vod_id"] = b.vodId ? looseInt(b.vodId, l) : Json(0);
        j["type"] = looseInt(b.type, l);
        j["web_url"] = b.webUrl;
        banners.push_back(j);
    }
    data["banner"] = banners;
    Json sessions = Json::array();
    for (const Shelf& s : page.shelves) {
        Json j;
        j["pid"] = std::to_string(pid);
        j["tag"] = s.tag;
        j["type"] = s.title;
        j["type_pic"] = "";
        j["parent_id"] = pid;
        // Works only because page ids 1 to 4 are the same numbers as the type constants; the short
        // dramas on page 16 are the exception. choiceList makes the same assumption.
        j["p_type"] = typeName(pid == 16 ? kShort : pid);
        j["show_pid"] = s.wholeChannel ? Json("") : Json(pid);
        Json list = Json::array();
        // At most 16 titles go out with the page. The remaining ids of the shelf, up to 60, are
        // reached through moduleList with the show_id below.
        for (size_t i = 0; i < s.vodIds.size() && i < 16; ++i)
            list.push_back(categoryVideo(*title(s.vodIds[i]), s.id));
        j["list"] = list;
        j["show_id"] = s.wholeChannel ? Json("") : Json(std::to_string(s.id));
        sessions.push_back(j);
    }
    data["list"] = sessions;
    // Runs from a day before m_now to 30 days after it. Both ends are sent as text, the start with
    // a fraction of half a second.
    data["time"] = {{"start", std::to_string(m_now - 86400) + ".5"}, {"end", std::to_string(m_now + 30 * 86400)}};
    return data;
}

Json Catalog::discover() const
{
    auto item = [this](int cateId) {
        // The result is not tested for null, so each id given to section below must occur in
        // kRankSpecs.
        const Ranking* r = ranking(cateId);
        Json j;
        j["cate_id"] = r->cateId;
        j["name"] = r->name;
        j["pic"] = r->pic.empty() ? Json(nullptr) : Json(r->pic);
        Json ranks = Json::array();
        for (size_t i = 0; i < r->vodIds.size() && i < 10; ++i) {
            const Title* t = title(r->vodIds[i]);
            ranks.push_back({{"vod_id", t->id}, {"t_id", t->tId}, {"name", t->name}, {"vod_pic", t->pic}});
        }
        j["list_vod"] = ranks;
        return j;
    };
    auto section = [&](const char* name, std::initializer_list<int> cates) {
        Json list = Json::array();
        for (int c : cates)
            list.push_back(item(c));
        return Json{{"name", name}, {"list", list}};
    };
    Json data;
    data["section"] = Json::array({section("热门榜单", {101, 102, 103, 104, 111}), section("分类精选", {105, 106, 107, 108, 109, 110})});
    data["rank"] = Json::array({section("排行榜", {112, 101, 102, 105})});
    return data;
}

Json Catalog::rankPage(int cateId, int page, int pageSize) const
{
    const Ranking* r = ranking(cateId);
    if (!r)
        return nullptr;
    bool l = cateId % 2 == 1;
    Json data;
    data["cate_id"] = looseInt(cateId, l);
    data["name"] = r->name;
    data["pic"] = r->pic;
    Json list = Json::array();
    // Pages count from 1: page 2 with 20 entries starts at position 20. Page 0 or a negative page
    // would give a negative start, which max turns into 0 before the cast to an unsigned type. A
    // page past the end gives an empty list with the true total.
    size_t from = static_cast<size_t>(std::max(0, (page - 1) * pageSize));
    for (size_t i = from; i < r->vodIds.size() && i < from + static_cast<size_t>(pageSize); ++i) {
        const Title& t = *title(r->vodIds[i]);
        bool tl = loose(t.index);
        Json j;
        j["vod_id"] = looseInt(t.id, tl);
        j["t_id"] = looseInt(t.tId, tl);
        j["title"] = t.name;
        j["sub_title"] = t.subtitle;
        // Every fifth entry carries only a year, which is no date: no release line.
        j["vod_year"] = t.index % 5 == 0 ? Json(t.year) : Json(t.releaseDate);
        // The progress text travels under two different keys, vod_continu for odd titles and
        // vod_continue for even ones, so a reader has to look for both.
        if (tl)
            j["vod_continu"] = t.continuText();
        else
            j["vod_continue"] = t.continuText();
        j["vod_director"] = t.director;
        j["vod_actor"] = joined(t.actors, " / ");
        j["score"] = tl ? Json(t.scoreText()) : Json(t.score10 / 10.0);
        j["pic"] = t.pic;
        j["pre_video_pic"] = t.previewPic;
        j["pre_video"] = t.previewUrl;
        list.push_back(j);
    }
    data["list"] = list;
    data["total"] = looseInt(static_cast<std::int64_t>(r->vodIds.size()), l);
    data["page"] = looseInt(page, l);
    data["page_size"] = pageSize;
    // Says whether the ranking has related rankings for subRankPage, not whether another page of
    // titles follows; that follows from total, page and page_size.
    data["is_more"] = !r->subRankings.empty();
    return data;
}

Json Catalog::subRankPage(int cateId, int page, int pageSize) const
{
    const Ranking* r = ranking(cateId);
    if (!r)
        return nullptr;
    Json data;
    data["cate_id"] = cateId;
    data["name"] = std::string(r->name) + " · 相关榜单";
    Json list = Json::array();
    size_t from = static_cast<size_t>(std::max(0, (page - 1) * pageSize));
    // The list pages through the ids of related rankings. A known ranking without any gives an
    // empty list and total 0, while an unknown one gives null above.
    for (size_t i = from; i < r->subRankings.size() && i < from + static_cast<size_t>(pageSize); ++i) {
        const Ranking* sub = ranking(r->subRankings[i]);
        list.push_back({{"cate_id", sub->cateId}, {"name", sub->name}});
    }
    data["list"] = list;
    data["total"] = static_cast<int>(r->subRankings.size());
    data["page"] = page;
    data["pageSize"] = pageSize;
    return data;
}

Json Catalog::searchCondition() const
{
    Json data;
    // The extra pair of braces makes an array holding one object. With one pair fewer, the library
    // would build an array of two two-element arrays instead.
    Json area = Json::array({{{"name", "全部"}, {"value", ""}}});
    for (const char* a : {"大陆", "香港", "台湾", "美国", "韩国", "日本", "英国", "泰国"})
        area.push_back({{"name", a}, {"value", a}});
    Json year = Json::array({{{"name", "全部"}, {"value", ""}}});
    for (int y = 2025; y >= 2014; --y)
        year.push_back({{"name", std::to_string(y)}, {"value", y}});
    // Must continue where the loop above ends: years down to 2014 are listed one by one, and
    // search takes "older" as everything before 2014.
    year.push_back({{"name", "更早"}, {"value", "older"}});
    Json column = Json::array({{{"name", "全部"}, {"value", ""}}});
    for (int t : {kFilm, kSeries, kVariety, kAnimation, kShort})
        column.push_back({{"name", typeName(t)}, {"value", t}});
    data["area"] = area;
    data["year"] = year;
    data["column"] = column;
    // An object with integer keys, written out of order: integer order is 1, 2, 10.
    Json sort = Json::object();
    sort["2"] = {{"name", "最热"}, {"value", "hits"}};
    sort["10"] = {{"name", "评分"}, {"value", "score"}};
    sort["1"] = {{"name", "最新"}, {"value", "time"}};
    data["sort"] = sort;
    return data;
}

Json Catalog::searchItem(const Title& t) const
{
    // As in categoryVideo, most numbers are text for odd titles, while vod_id and parent_id use
    // the opposite condition. Here parent_id carries the type, not a shelf id.
    bool l = loose(t.index);
    Json j;
    j["vod_id"] = looseInt(t.id, !l);
    j["vod_name"] = t.name;
    j["vod_year"] = looseInt(t.year, l);
    j["vod_continu"] = t.continuText();
    j["vod_scroe"] = t.scoreText();
    j["vod_area"] = t.area;
    j["d_total"] = looseInt(t.totalEpisodes, l);
    j["vod_pic"] = t.pic;
    j["d_type"] = looseInt(t.tId, l);
    j["d_class"] = t.className;
    j["vod_directed"] = t.director;
    j["vod_actor"] = joined(t.actors, ",");
    j["vod_title"] = t.subtitle;
    j["vod_filmtime"] = t.releaseDate;
    j["is_end"] = t.isEnd;
    j["t_id"] = looseInt(t.tId, l);
    j["new_continue"] = t.continuText();
    j["tags"] = t.tags;
    j["c_name"] = t.name;
    j["cf_name"] = t.subtitle;
    j["c_pic"] = url(MediaPool::banner(t.index));
    j["parent_id"] = looseInt(t.tId, !l);
    j["vod_douban_score"] = t.scoreText();
    return j;
}

// Cuts one page out of a list that the caller has already filtered and sorted, and renders only
// that part. total is the size of the whole list, so it does not change from page to page.
Json Catalog::pageOf(const std::vector<const Title*>& items, int page, int pageSize, bool) const
{
    Json data;
    data["total"] = static_cast<int>(items.size());
    Json list = Json::array();
    size_t from = static_cast<size_t>(std::max(0, (page - 1) * pageSize));
    for (size_t i = from; i < items.size() && i < from + static_cast<size_t>(pageSize); ++i)
        list.push_back(searchItem(*items[i]));
    data["list"] = list;
    data["page"] = page;
    data["pageSize"] = pageSize;
    return data;
}

// A title must pass the keyword and each filter that is set; an empty field sets no restriction.
// The hits are then sorted and one page is rendered.
Json Catalog::search(const SearchFilter& f, int page, int pageSize) const
{
    std::string kw = lower(f.keyword);
    std::vector<const Title*> hits;
    for (const Title& t : m_titles) {
        if (!kw.empty()) {
            // Name and director are compared in lower case and may contain the keyword anywhere.
            // Actors are searched for the keyword as typed, and a tag must equal it completely.
            bool match = lower(t.name).find(kw) != std::string::npos || lower(t.director).find(kw) != std::string::npos;
            for (const auto& a : t.actors)
                match = match || a.find(f.keyword) != std::string::npos;
            for (const auto& tag : t.tags)
                match = match || tag == f.keyword;
            if (!match)
                continue;
        }
        if (!f.area.empty() && t.area != f.area)
            continue;
        if (!f.year.empty()) {
            // For "older" the test rejects 2014 and later, so 2013 passes and 2014 does not. Any
            // other value is compared as text, so one that is not a year matches nothing rather
            // than failing.
            if (f.year == "older" ? t.year >= 2014 : std::to_string(t.year) != f.year)
                continue;
        }
        if (!f.tid.empty() && std::to_string(t.tId) != f.tid)
            continue;
        hits.push_back(&t);
    }
    // Any sort value other than "time" and "score" means popularity. The sorts are stable, so
    // equal titles keep the catalogue order and do not jump between pages from one request to the
    // next.
    if (f.sort == "time")
        std::stable_sort(hits.begin(), hits.end(), [](const Title* a, const Title* b) { return a->addedAt > b->addedAt; });
    else if (f.sort == "score")
        std::stable_sort(hits.begin(), hits.end(), [](const Title* a, const Title* b) { return a->score10 > b->score10; });
    else
        std::stable_sort(hits.begin(), hits.end(), [](const Title* a, const Title* b) { return a->hits > b->hits; });
    return pageOf(hits, page, pageSize, true);
}

Json Catalog::moduleList(int showId, int page, int pageSize) const
{
    auto it = m_shelves.find(showId);
    if (it == m_shelves.end())
        return nullptr;
    // Uses all ids of the shelf in their stored order, so page 1 with 16 entries shows the same
    // titles as the shelf on the channel page.
    std::vector<const Title*> items;
    for (auto id : it->second.vodIds)
        items.push_back(title(id));
    return pageOf(items, page, pageSize, true);
}

Json Catalog::choiceList(int pid, int page, int pageSize) const
{
    int tId = pid == 16 ? kShort : pid;
    // m_pages serves as the list of valid page ids. Without the check an unknown pid would look
    // like a channel without titles instead of giving null.
    if (!m_pages.count(pid))
        return nullptr;
    std::vector<const Title*> items;
    for (const Title& t : m_titles)
        if (t.tId == tId)
            items.push_back(&t);
    std::stable_sort(items.begin(), items.end(), [](const Title* a, const Title* b) { return a->addedAt > b->addedAt; });
    return pageOf(items, page, pageSize, true);
}

Json Catalog::hotSearches(int page, int limit) const
{
    Json list = Json::array();
    size_t from = static_cast<size_t>(std::max(0, (page - 1) * limit));
    for (size_t i = from; i < m_hot.size() && i < from + static_cast<size_t>(limit); ++i) {
        Json j;
        // i is the position in the whole list, not on the page, so an entry keeps its id whatever
        // the page size: the third one is always "702".
        j["id"] = std::to_string(700 + i);
        j["vod_keyword"] = m_hot[i];
        // Ranks start at 1 and alternate in type: the first is the text "1", the second the number
        // 2.
        j["order_num"] = i % 2 ? Json(static_cast<int>(i + 1)) : Json(std::to_string(i + 1));
        j["vod_show"] = "1";
        list.push_back(j);
    }
    return list;
}

Json Catalog::microList(std::optional<int> microType, int page, int pageSize) const
{
    std::vector<const Title*> items;
    // Without a micro type the titles of all short-drama channels are listed, in catalogue order.
    for (const Title& t : m_titles)
        if (t.tId == kShort && (!microType || t.microType == *microType))
            items.push_back(&t);
    Json data;
    data["page"] = std::to_string(page);
    data["page_size"] = std::to_string(pageSize);
    data["total_micro_vod"] = std::to_string(items.size());
    Json list = Json::array();
    size_t from = static_cast<size_t>(std::max(0, (page - 1) * pageSize));
    for (size_t i = from; i < items.size() && i < from + static_cast<size_t>(pageSize); ++i) {
        const Title& t = *items[i];
        Json j;
        j["vod_id"] = std::to_string(t.id);
        j["name"] = t.name;
        j["detail_info"] = t.subtitle;
        j["vod_continue"] = t.continuText();
        j["vod_total"] = std::to_string(t.totalEpisodes);
        j["pic_url"] = t.pic;
        // Taken without checks, since buildTitle gives each short drama at least one released
        // episode and each of those one resource.
        j["default_play_url"] = t.episodes.front().resources.front().url;
        list.push_back(j);
    }
    data["list"] = list;
    return data;
}

Json Catalog::vodTypes() const
{
    Json list = Json::array();
    int sort = 1;
    const std::pair<int, const char*> en[] = {{kFilm, "movie"}, {kSeries, "tv"}, {kVariety, "variety"}, {kAnimation, "anime"}, {kShort, "playlet"}};
    for (auto [tId, name] : en) {
        Json j;
        j["t_id"] = tId;
        j["t_pid"] = 0;
        j["t_name"] = typeName(tId);
        j["t_sort"] = sort++;
        j["t_enname"] = name;
        j["t_des"] = typeName(tId) + "片库";
        j["t_title"] = typeName(tId);
        j["t_union"] = "";
        list.push_back(j);
    }
    return Json{{"list", list}};
}

Json Catalog::vodInfo(const Title& t) const
{
    Json j;
    j["vod_title"] = t.subtitle;
    j["vod_id"] = std::to_string(t.id);
    j["vod_year"] = std::to_string(t.year);
    j["vod_name"] = t.name;
    j["vod_scroe"] = t.scoreText();
    j["vod_addtime"] = localDateTime(t.addedAt);
    j["vod_area"] = t.area;
    j["vod_actor"] = joined(t.actors, ",");
    j["vod_director"] = t.director;
    j["vod_duration"] = t.episodes.front().seconds;
    j["vod_douban_name"] = t.name;
    j["pic"] = t.pic;
    j["cid"] = std::to_string(t.tId * 100 + 1);
    j["t_id"] = std::to_string(t.tId);
    j["videoTag"] = t.tags;
    j["vod_continu"] = t.continuText();
    j["vod_total"] = std::to_string(t.totalEpisodes);
    j["vod_use_content"] = t.synopsis;
    const Episode& first = t.episodes.front();
    j["default_play_name"] = first.name;
    // defaultResource is used as a position, so this is the 720p address for ordinary titles and
    // the only address for short dramas.
    const std::string& firstUrl = first.resources[static_cast<size_t>(first.defaultResource)].url;
    // Odd titles wrap the address in an object with a key of the same name; even ones send the
    // plain text.
    j["default_play_url"] = loose(t.index) ? Json{{"default_play_url", firstUrl}} : Json(firstUrl);
    j["pre_video"] = t.previewUrl;
    // There are three cases: a short drama with an uploader sends an object, one without sends
    // null, and the other types leave the key out.
    if (t.hasUploader)
        j["uploader"] = {{"username", t.uploaderName}, {"pic", t.uploaderPic}, {"vip", t.uploaderVip}};
    else if (t.tId == kShort)
        j["uploader"] = nullptr;
    return j;
}

Json Catalog::videoInfo(const Title& t) const
{
    Json recs = Json::array();
    for (auto id : t.recommends) {
        const Title& r = *title(id);
        Json j;
        j["vod_type"] = typeName(r.tId);
        j["vod_id"] = std::to_string(r.id);
        j["vod_name"] = r.name;
        j["vod_pic"] = r.pic;
        j["vod_scroe"] = r.scoreText();
        // continuText is empty for films, so a film among the recommendations sends "0" here
        // instead of an empty text.
        j["vod_continu"] = r.tId == kFilm ? "0" : r.continuText();
        j["d_total"] = std::to_string(r.totalEpisodes);
        j["is_end"] = r.isEnd;
        j["t_id"] = looseInt(r.tId, loose(r.index));
        recs.push_back(j);
    }
    return Json{{"vodInfo", vodInfo(t)}, {"recommendVod", recs}};
}

Json Catalog::resourcesJson(const Episode& e) const
{
    Json list = Json::array();
    for (const Resource& r : e.resources)
        list.push_back({{"id", r.id}, {"resolution", r.resolution}, {"url", r.url}, {"name", r.name}});
    return list;
}

Json Catalog::playList(const Title& t, int page, int pageSize) const
{
    Json data;
    data["page"] = std::to_string(page);
    data["page_size"] = std::to_string(pageSize);
    // Counts the released episodes, while vodInfo reports the planned number in vod_total; for a
    // running series the two differ.
    data["total_vod_vurl"] = std::to_string(t.episodes.size());
    Json urls = Json::array();
    size_t from = static_cast<size_t>(std::max(0, (page - 1) * pageSize));
    for (size_t i = from; i < t.episodes.size() && i < from + static_cast<size_t>(pageSize); ++i) {
        const Episode& e = t.episodes[i];
        const Resource& def = e.resources[static_cast<size_t>(e.defaultResource)];
        Json j;
        j["name"] = e.name;
        j["vurl_id"] = e.vurlId;
        j["sort"] = e.sort;
        j["resolution"] = def.resolution;
        j["isApp"] = false;
        j["url"] = def.url;
        // Half of the titles leave the resources to "/Resource/vurlDetail".
        if (!loose(t.index))
            j["resources"] = resourcesJson(e);
        urls.push_back(j);
    }
    data["urls"] = urls;
    return data;
}

Json Catalog::commentJson(const Comment& c) const
{
    Json user;
    user["id"] = c.userId;
    user["username"] = c.username;
    user["vip"] = std::to_string(c.userVip);
    // For VIP users a time 30 days after m_now; the others send an empty text.
    user["vip_time"] = c.userVip ? localDateTime(m_now + 30 * 86400) : "";
    user["pic"] = c.userPic;
    Json j;
    j["id"] = std::to_string(c.id);
    j["vod_id"] = std::to_string(c.vodId);
    j["content"] = c.content;
    j["app_user"] = user;
    j["like"] = std::to_string(c.likes);
    j["dislike"] = std::to_string(c.dislikes);
    // The sum of both votes, so 120 likes and 5 dislikes give "125".
    j["number"] = std::to_string(c.likes + c.dislikes);
    j["add_time"] = std::to_string(c.addedAt);
    j["add_date"] = localDateTime(c.addedAt, false);
    j["add_datetime"] = localDateTime(c.addedAt);
    return j;
}

Json Catalog::collectionItem(const Title& t) const
{
    Json j;
    j["vod_id"] = t.id;
    j["vod_pic"] = t.pic;
    j["vod_name"] = t.name;
    j["vod_total"] = t.totalEpisodes;
    j["vod_scroe"] = t.scoreText();
    // Here the key holds the number of released episodes as an integer, while searchItem and
    // vodInfo send the progress text under the same name.
    j["vod_continu"] = static_cast<int>(t.episodes.size());
    j["d_type"] = t.tId;
    j["new_continue"] = t.continuText();
    j["t_id"] = t.tId;
    j["is_end"] = t.isEnd;
    return j;
}

Json Catalog::historyVodSummary(const Title& t) const
{
    // Names the id and title d_id and d_name, and spells the score key vod_score, unlike the
    // vod_scroe of collectionItem; the records cannot replace each other.
    Json j;
    j["d_id"] = t.id;
    j["d_name"] = t.name;
    j["vod_pic"] = t.pic;
    j["vod_score"] = t.scoreText();
    j["vod_continu"] = static_cast<int>(t.episodes.size());
    j["new_continue"] = t.continuText();
    return j;
}

// ---- ads and configuration ----

namespace {
// Wire numbers of the jump and media kinds: the client's own table.
using velmoro::adwire::kJumpAbout;
using velmoro::adwire::kJumpHistory;
using velmoro::adwire::kJumpInvite;
using velmoro::adwire::kJumpNone;
using velmoro::adwire::kJumpVod;
using velmoro::adwire::kJumpWeb;
using velmoro::adwire::kMediaImage;
using velmoro::adwire::kMediaVideo;
} // namespace

Json Catalog::playAds() const
{
    // Builds one advertisement record. With asText all of its numbers become decimal text
    // together, so within one record the forms are not mixed. every is sent as show_one_begin and
    // differs from 0 only for the card advertisements.
    auto ad = [](int id, int mediaType, const std::string& vod, const std::string& img, int countDown, int jump, std::int64_t ztId,
                 const std::string& web, int every, int showNum, bool asText) {
        Json j;
        j["id"] = looseInt(id, asText);
        j["play_ad_type"] = looseInt(mediaType, asText);
        j["vod_url"] = vod;
        j["play_ad_url"] = img;
        j["count_down_time"] = looseInt(countDown, asText);
        j["play_ad_show"] = looseInt(jump, asText);
        j["zt_id"] = looseInt(ztId, asText);
        j["play_ad_web"] = web;
        j["show_one_begin"] = looseInt(every, asText);
        j["show_num"] = looseInt(showNum, asText);
        return j;
    };
    const std::string promo = m_base + "/promo/ad";
    // The top titles of the first two rankings serve as jump targets. This needs kRankSpecs to
    // begin with films and series, and both rankings to hold at least one title.
    std::int64_t film = m_rankings.front().vodIds.front();
    std::int64_t series = m_rankings[1].vodIds.front();
    std::string hostPort = m_base.substr(m_base.find("://") + 3);

    Json data;
    data["vodDetailPopData"] = Json::array({
        ad(201, kMediaImage, "", url(MediaPool::adImage(1)), 5, kJumpWeb, 0, promo + "/201", 0, 3, false),
        ad(202, kMediaImage, "", url(MediaPool::adImage(2)), 5, kJumpVod, film, "", 0, 0, true),
    });
    data["play"] = Json::array({
        ad(211, kMediaVideo, url(MediaPool::adVideo(1)), "", 6, kJumpWeb, 0, promo + "/211", 0, 0, false),
        // Both addresses with the image kind: shown as an image.
        ad(212, kMediaImage, url(MediaPool::adVideo(2)), url(MediaPool::adImage(3)), 5, kJumpInvite, 0, "", 0, 0, true),
        // A scheme-relative address and no jump kind: the video id decides.
        ad(213, kMediaVideo, "//" + hostPort + "/media/" + MediaPool::adVideo(3), "", 15, kJumpNone, series, "", 0, 5, false),
    });
    // A single object instead of a list.
    data["stop"] = ad(221, kMediaImage, "", url(MediaPool::adImage(3)), 5, kJumpAbout, 0, "", 0, 0, true);
    data["card"] = Json::array({
        ad(231, kMediaVideo, url(MediaPool::adVideo(1)), "", 6, kJumpWeb, 0, promo + "/231", 90, 0, false),
        ad(232, kMediaImage, "", url(MediaPool::adImage(3)), 5, kJumpHistory, 0, "", 120, 4, true),
    });
    return data;
}

Json Catalog::activityAds() const
{
    // The same idea as in playAds with another set of keys: one flag turns all numbers of a record
    // into text.
    auto ad = [](int id, const std::string& name, const std::string& pic, int duration, int jump, const std::string& web,
                 std::int64_t vodId, int showNum, bool asText) {
        Json j;
        j["id"] = looseInt(id, asText);
        j["activity_name"] = name;
        j["activity_pic"] = pic;
        j["ad_duration"] = looseInt(duration, asText);
        j["jump_type"] = looseInt(jump, asText);
        j["web_url"] = web;
        j["vod_id"] = looseInt(vodId, asText);
        j["show_num"] = looseInt(showNum, asText);
        return j;
    };
    Json data;
    data["ad_status"] = 1;
    data["list"] = Json::array({
        ad(301, "邀请好友享免广告", url(MediaPool::adImage(1)), 5, kJumpInvite, "", 0, 2, false),
        ad(302, "本周热播", url(MediaPool::adImage(2)), 8, kJumpNone, "", m_rankings[1].vodIds.front(), 0, true),
        ad(303, "限时活动", url(MediaPool::adImage(1)), 5, kJumpWeb, m_base + "/promo/activity", 0, 3, false),
    });
    return data;
}

Json Catalog::barAd() const
{
    Json info;
    info["pid"] = "1";
    info["type"] = 1;
    info["ad_pic"] = url(MediaPool::adImage(4));
    info["ios_url"] = "";
    info["android_url"] = "";
    info["order_num"] = "1";
    info["id"] = "401";
    info["phone_type"] = "6";
    info["target_users"] = "0";
    info["count_down_time"] = "5";
    info["extra"] = "";
    info["version_min"] = "1.0.0";
    info["version_max"] = "99.0.0";
    info["ad_location"] = "1";
    info["web_url"] = m_base + "/promo/bar";
    // The record is wrapped in an object under ad_info; its numbers are sent as text, except for
    // type.
    return Json{{"ad_info", info}};
}

Json Catalog::sideAds() const
{
    // Both side advertisements share these fixed values and differ only in id, picture and title.
    // The id also ends the promo address, so each has a page of its own.
    auto side = [this](int id, int image, const std::string& title) {
        Json j;
        j["id"] = id;
        j["play_ad_type"] = kMediaImage;
        j["play_ad_location"] = 1;
        j["play_ad_show"] = kJumpWeb;
        j["play_ad_title"] = title;
        j["play_ad_url"] = url(MediaPool::adImage(image));
        j["play_show_title"] = "广告";
        j["play_ad_web"] = m_base + "/promo/side/" + std::to_string(id);
        j["ios_url"] = "";
        j["android_url"] = "";
        j["play_ad_status"] = 1;
        j["show_one_begin"] = 0;
        j["show_one_end"] = 0;
        j["del_flag"] = 0;
        j["phone_type"] = 6;
        j["target_users"] = 0;
        j["count_down_time"] = 5;
        j["close_continue_time"] = 30;
        j["is_vip_close_continue"] = 0;
        j["extra"] = nullptr;
        j["type"] = 1;
        return j;
    };
    return Json{{"videoSideData", Json::array({side(501, 5, "会员专享片单"), side(502, 6, "新游上线")})}};
}

Json Catalog::systemConfig() const
{
    Json luo;
    luo["id"] = 1;
    luo["web_url"] = m_base + "/home";
    luo["del_flag"] = 0;
    luo["type"] = 1;
    // The two times use different forms: add_time is a number of seconds, update_time a formatted
    // local date.
    luo["add_time"] = m_now - 30 * 86400;
    luo["update_time"] = localDateTime(m_now - 86400);
    Json data;
    data["web_url"] = m_base + "/home";
    data["ios_url"] = nullptr;
    data["is_international"] = 0;
    data["luo_url"] = luo;
    return data;
}

Json Catalog::feedbackTags() const
{
    Json list = Json::array();
    const char* names[] = {"播放问题", "内容建议", "广告问题", "账号问题", "其他"};
    // The ids come from the position, "1" to "5". The bound must match the length of names, since
    // a larger one would read past the array.
    for (int i = 0; i < 5; ++i)
        list.push_back({{"id", std::to_string(i + 1)}, {"tag_name", names[i]}});
    return list;
}

Json Catalog::systemMessages() const
{
    // The fixed part of a message. link decides whether an address is sent, independently of
    // endName: the first message has a closing name but no address.
    struct M {
        int daysAgo;
        const char* title;
        const char* content;
        const char* endName;
        bool link;
    };
    const M msgs[] = {
        {0, "欢迎使用 Velmoro", "海量影视免费看，祝您观影愉快。", "Velmoro 团队", false},
        {2, "新功能上线", "支持跳过片头片尾，可在设置中开启自动跳过。", "查看详情", true},
        {5, "邀请好友得免广告", "每成功邀请一位好友，即可获得 3 天免广告特权。", "", false},
        {9, "系统维护通知", "我们将于本周六凌晨 2:00-4:00 进行系统维护，期间服务可能短暂中断。", "", false},
        {20, "版权声明", "本应用内容均为演示数据，仅供功能展示。", "Velmoro 版权中心", false},
        {40, "热播推荐", "本月热播榜已更新，快来看看大家都在追什么。", "去看看", true},
    };
    Json list = Json::array();
    int i = 0;
    for (const M& m : msgs) {
        // The extra hour keeps a message with daysAgo 0 in the past. As daysAgo rises from entry
        // to entry, the list comes out newest first without sorting.
        std::int64_t t = m_now - m.daysAgo * 86400L - 3600;
        bool l = i % 2 == 1;
        Json j;
        // The id uses the opposite condition to the other numbers: the first message has the id
        // "800" as text with a numeric time, the second the number 801 with the time as text.
        j["id"] = l ? Json(800 + i) : Json(std::to_string(800 + i));
        j["sys_time"] = looseInt(t, l);
        j["sys_title"] = m.title;
        j["sys_content"] = m.content;
        j["is_user"] = looseInt(0, l);
        j["related_app_user_id"] = nullptr;
        j["other_id"] = nullptr;
        j["type"] = "system";
        j["sys_end_name"] = m.endName;
        j["sys_end_url"] = m.link ? m_base + "/promo/news/" + std::to_string(i) : "";
        list.push_back(j);
        ++i;
    }
    return list;
}

} // namespace devserver
