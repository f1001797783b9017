#pragma once

// The records the records target drives, in selector order (the first input byte), with the
// JSON keys each writes, which the seeding tool uses to pick matching objects of real answers.

#include "fuzz_support.h"

#include "common/models/category.h"
#include "common/models/channel.h"
#include "common/models/crash_event.h"
#include "common/models/discover.h"
#include "common/models/history.h"
#include "common/models/location.h"
#include "common/models/sensor_event.h"
#include "common/models/user.h"
#include "common/models/user_config.h"
#include "common/models/video.h"

#include <QJsonArray>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace velmoro::fuzz {

template <class T> std::optional<T> decode(const QJsonObject& json) {
    // Strict records throw on a wrongly typed member; some return none instead.
    try {
        return T::fromJson(json);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

template <class T> void touch(const T& record) {
    if constexpr (requires { record.toString(); }) (void)record.toString();
    if constexpr (requires { qHash(record, size_t(0)); }) (void)qHash(record, size_t(0));
    // What the screens derive from a decoded record.
    if constexpr (requires { record.nowTimeStr(); }) (void)record.nowTimeStr();
    if constexpr (requires { record.updatedDate(); }) (void)record.updatedDate();
    if constexpr (requires { record.brief(); }) (void)record.brief();
    if constexpr (requires { record.tagsStr(); }) (void)record.tagsStr();
    if constexpr (requires { record.formatUserName(); }) (void)record.formatUserName();
}

// The episode detail and the discover ranking print their members under other names
// (camelCase) than the service's, and nothing reads that form back: records holding one are
// decoded but not round-tripped.
template <class T> bool readsBack(const T&) { return true; }
inline bool readsBack(const VideoPlayUrlDetail&) { return false; }
inline bool readsBack(const DiscoverRank&) { return false; }
inline bool readsBack(const DiscoverItem&) { return false; }
inline bool readsBack(const DiscoverSection& s) { return s.list.isEmpty(); }
inline bool readsBack(const Discover& d) {
    const auto plain = [](const DiscoverSection& s) { return readsBack(s); };
    return std::all_of(d.section.begin(), d.section.end(), plain) && std::all_of(d.rank.begin(), d.rank.end(), plain);
}
inline bool readsBack(const VideoPlayUrls& u) { return !u.detail; }
inline bool readsBack(const VideoPlayList& l) {
    return std::all_of(l.urls.begin(), l.urls.end(), [](const VideoPlayUrls& u) { return !u.detail; });
}

template <class T> void roundTrip(const char* name, const QJsonObject& json) {
    const std::optional<T> first = decode<T>(json);
    if (!first) return;
    touch(*first);
    if (!readsBack(*first)) return;
    const QJsonObject printed = first->toJson();
    // Through the text form too: that is what storage and the wire carry.
    const QJsonObject reread = QJsonDocument::fromJson(QJsonDocument(printed).toJson(QJsonDocument::Compact)).object();
    std::optional<T> second;
    try {
        second = T::fromJson(reread);
    } catch (const std::exception& e) {
        fuzz::fail(name, fuzz::show(printed), QStringLiteral("fails to decode again: ") + QString::fromUtf8(e.what()));
    }
    if (!second) fuzz::fail(name, fuzz::show(printed), QStringLiteral("decodes to none"));
    if (!(*second == *first)) fuzz::fail(name, fuzz::show(printed), fuzz::show(second->toJson()));
}

template <class T> void listRoundTrip(const char* name, const QJsonArray& json) {
    const QList<T> first = T::listFromJson(json);
    QJsonArray printed;
    for (const T& e : first) {
        touch(e);
        printed.append(e.toJson());
    }
    const QList<T> second = T::listFromJson(printed);
    if (second != first) fuzz::fail(name, fuzz::show(QJsonValue(printed)), QStringLiteral("differs after a round trip"));
}


struct RecordEntry {
    const char* name;
    bool list; // the input is a JSON array read by listFromJson
    void (*drive)(const QJsonDocument&);
    QJsonObject (*printed)(); // a default record as toJson writes it
    QStringList keys() const { return printed().keys(); }
};

#define RECORD(T)                                                                                                      \
    RecordEntry {                                                                                                      \
        #T, false, [](const QJsonDocument& d) { if (d.isObject()) roundTrip<T>(#T, d.object()); },                      \
            [] { return T{}.toJson(); }                                                                         \
    }
#define LIST(T)                                                                                                        \
    RecordEntry {                                                                                                      \
        #T "::listFromJson", true,                                                                                     \
            [](const QJsonDocument& d) { if (d.isArray()) listRoundTrip<T>(#T "::listFromJson", d.array()); },          \
            [] { return T{}.toJson(); }                                                                         \
    }

inline const RecordEntry kRecords[] = {
    RECORD(CategoryBanner), RECORD(CategoryVideo), RECORD(CategorySession), RECORD(CategoryTime),
    RECORD(Category), RECORD(Channel), LIST(Channel), RECORD(MicroChannel), LIST(MicroChannel),
    RECORD(SearchHot), RECORD(CrashEvent), RECORD(DiscoverRank), RECORD(DiscoverItem),
    RECORD(DiscoverSection), RECORD(Discover), RECORD(VideoHistory), RECORD(HistoryVodSummary),
    RECORD(History), RECORD(Location), RECORD(LuoUrl), RECORD(SystemConfig), RECORD(SensorEvent),
    RECORD(User), RECORD(UserConfig), RECORD(VodUploader), RECORD(VodInfo), RECORD(RecommendVod),
    RECORD(VideoInfo), RECORD(VideoPlayUrlResource), RECORD(VideoPlayUrlDetail), RECORD(VideoPlayUrls),
    RECORD(VideoPlayList), RECORD(SkipTag), RECORD(VideoCommentUser), RECORD(VideoCommentList),
    RECORD(VideoComment),
};
inline constexpr size_t kRecordCount = sizeof(kRecords) / sizeof(kRecords[0]);

#undef RECORD
#undef LIST

} // namespace velmoro::fuzz
