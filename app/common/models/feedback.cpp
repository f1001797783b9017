/*
 * Converts feedback tags and feedback entries between JSON and records whose members are all
 * optional texts. A tag is read strictly and refused as a whole on a wrong type, while an entry
 * takes any value as text and cannot fail as a whole. Both write an absent member as null.
 */
#include "common/models/feedback.h"

#include "common/utils/parse_utils.h"

#include <QJsonValue>

namespace velmoro {
namespace {
bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// Taken as it comes: any value in its text form.
std::optional<QString> asText(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (absent(v)) return std::nullopt;
    return ParseUtils::parseString(v);
}

// A default QJsonValue is null, so the key stays in the object. An undefined value would make
// insert remove it.
QJsonValue put(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); }

// The order is shared with the members arrays in fromJson and toJson below, which pair by index. A
// change here needs the same change in both, and in their loop bound of 8.
constexpr const char* kListKeys[] = {"id", "user_id", "status", "tag_name", "add_time", "save_time", "feed_cont", "feed_back"};
} // namespace

std::optional<FeedbackTag> FeedbackTag::fromJson(const QJsonObject& json) {
    FeedbackTag tag;
    for (const auto& [key, member] : {std::pair{"id", &FeedbackTag::id}, std::pair{"tag_name", &FeedbackTag::tagName}}) {
        const QJsonValue v = json.value(QLatin1String(key));
        if (absent(v)) continue;
        // An id sent as the number 5 gives none for the whole tag, while an empty object gives a
        // tag with both members none.
        if (!v.isString()) return std::nullopt;
        tag.*member = v.toString();
    }
    return tag;
}

QJsonObject FeedbackTag::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), put(id));
    o.insert(QStringLiteral("tag_name"), put(tagName));
    return o;
}

FeedbackList FeedbackList::fromJson(const QJsonObject& json) {
    FeedbackList f;
    std::optional<QString>* members[] = {&f.id, &f.userId, &f.status, &f.tagName, &f.addTime, &f.saveTime, &f.feedCont, &f.feedBack};
    for (int i = 0; i < 8; ++i) *members[i] = asText(json, kListKeys[i]);
    return f;
}

QJsonObject FeedbackList::toJson() const {
    QJsonObject o;
    const std::optional<QString>* members[] = {&id, &userId, &status, &tagName, &addTime, &saveTime, &feedCont, &feedBack};
    for (int i = 0; i < 8; ++i) o.insert(QLatin1String(kListKeys[i]), put(*members[i]));
    return o;
}

} // namespace velmoro
