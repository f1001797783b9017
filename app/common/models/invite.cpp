/*
 * Converts the invitation data between the service's JSON and the client's records, and builds the
 * text for sharing. Members of one plain kind are listed in tables of key and member pointer,
 * which readFields and writeFields walk, so reading and writing use the same keys. Members that
 * need more than a plain conversion, such as the record kind, the time and the optional texts, are
 * handled by hand in InviteRecord. A page reads its records through InviteRecord::fromJson and its
 * counters through a table.
 */
#include "common/models/invite.h"

#include "common/utils/parse_utils.h"

#include <QJsonArray>

namespace velmoro {
namespace {
int intOf(const QJsonObject& o, const char* key) { return static_cast<int>(ParseUtils::parseInt(o.value(QLatin1String(key)))); }
QString textOf(const QJsonObject& o, const char* key) { return ParseUtils::parseString(o.value(QLatin1String(key))); }
// On only for 1: the service also sends 0 and 2 for off.
bool flagOf(const QJsonObject& o, const char* key) { return intOf(o, key) == 1; }
// An empty text counts as missing: a "reward_desc" of "" becomes none, and toJson then writes it
// as null rather than as "".
std::optional<QString> optionalText(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    const QString s = ParseUtils::parseString(v);
    return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}
QString show(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

// A record's fields of one kind with their keys, read and written in one loop each.
template <class R, class T> struct Field {
    // Only the pointer is kept, so a key must outlive its table; the string literals used here do.
    // Keys must also be Latin-1, because they are looked up and written as such.
    const char* key;
    T R::*member;
};
// The row count and both types are deduced from the array, so a new row is picked up without
// touching the loop. `read` decides how a value is converted and is called for missing keys too,
// so it must cope with an undefined value.
template <class R, class T, std::size_t N, class Read>
void readFields(R& r, const QJsonObject& o, const Field<R, T> (&fields)[N], Read read) {
    for (const Field<R, T>& f : fields) r.*f.member = read(o, f.key);
}
template <class R, class T, std::size_t N>
void writeFields(const R& r, QJsonObject& o, const Field<R, T> (&fields)[N]) {
    for (const Field<R, T>& f : fields) o.insert(QString::fromLatin1(f.key), r.*f.member);
}

// Rows of one table share a single value type, which is why texts, integers and flags each have
// their own.
const Field<InviteInfo, QString> kInfoTexts[] = {
    {"invite_code", &InviteInfo::inviteCode},         {"share_url", &InviteInfo::shareUrl},
    {"pc_share_image_url", &InviteInfo::sharePosterUrl}, {"rule_content", &InviteInfo::ruleContent},
    {"pc_share_bg_url", &InviteInfo::inviteBgImage},
};
const Field<InviteInfo, int> kInfoInts[] = {
    {"invited_total", &InviteInfo::invitedTotal},
    {"remain_to_next_reward", &InviteInfo::remainToNextReward},
    {"invite_unit", &InviteInfo::inviteUnit},
    {"reward_days_per_unit", &InviteInfo::rewardDaysUnit},
    {"ad_free_reward_count", &InviteInfo::adFreeRewardCount},
};
const Field<InviteInfo, bool> kInfoFlags[] = {
    {"force_bind_phone", &InviteInfo::forceBindPhone},
    {"ad_free_switch", &InviteInfo::inviteAdFreeEnabled},
};
const Field<InviteRecord, int> kRecordInts[] = {
    {"record_id", &InviteRecord::recordId},
    {"cumulative_invited", &InviteRecord::totalInvited},
    {"reward_days", &InviteRecord::rewardDays},
};
const Field<InviteRecordPagination, int> kPageInts[] = {
    {"total", &InviteRecordPagination::total},
    {"page", &InviteRecordPagination::page},
    {"page_size", &InviteRecordPagination::pageSize},
};
} // namespace

InviteInfo InviteInfo::fromJson(const QJsonObject& o) {
    InviteInfo i;
    readFields(i, o, kInfoTexts, textOf);
    readFields(i, o, kInfoInts, intOf);
    // Flags go through flagOf rather than intOf, so a 2 from the service ends up false.
    readFields(i, o, kInfoFlags, flagOf);
    return i;
}

QJsonObject InviteInfo::toJson() const {
    QJsonObject o;
    writeFields(*this, o, kInfoTexts);
    writeFields(*this, o, kInfoInts);
    writeFields(*this, o, kInfoFlags);
    return o;
}

QString InviteInfo::toString() const {
    return QStringLiteral("InviteInfo(inviteCode: %1, invitedTotal: %2, remainToNextReward: %3, inviteUnit: %4, "
                          "rewardDaysUnit: %5, adFreeRewardCount: %6, shareUrl: %7, sharePosterUrl: %8, "
                          "ruleContent: %9, inviteBgImage: %10, forceBindPhone: %11, inviteAdFreeEnabled: %12)")
        .arg(inviteCode).arg(invitedTotal).arg(remainToNextReward).arg(inviteUnit).arg(rewardDaysUnit)
        .arg(adFreeRewardCount).arg(shareUrl, sharePosterUrl, ruleContent, inviteBgImage)
        .arg(show(forceBindPhone), show(inviteAdFreeEnabled));
}

// The service's own words for the two kinds.
QString recordTypeText(InviteRecordType type) {
    return type == InviteRecordType::inviteSuccess ? QStringLiteral("success") : QStringLiteral("failed");
}

// The match is exact and case-sensitive: "success" gives inviteSuccess, while "Success", an empty
// text or an unknown word gives inviteFailed.
InviteRecordType inviteRecordTypeFromValue(const QString& text) {
    return text == recordTypeText(InviteRecordType::inviteSuccess) ? InviteRecordType::inviteSuccess
                                                                   : InviteRecordType::inviteFailed;
}

InviteRecord InviteRecord::fromJson(const QJsonObject& o) {
    InviteRecord r;
    readFields(r, o, kRecordInts, intOf);
    r.type = inviteRecordTypeFromValue(textOf(o, "record_type"));
    // "install_time" counts seconds since the epoch. Local time changes only how the moment is
    // shown: 86400 is midnight UTC on 2 January 1970, and toJson writes 86400 again.
    r.createdAt = QDateTime::fromSecsSinceEpoch(ParseUtils::parseInt(o.value(QLatin1String("install_time")))).toLocalTime();
    r.isRewarded = flagOf(o, "is_rewarded");
    r.inviteCode = optionalText(o, "invite_code");
    r.rewardDesc = optionalText(o, "reward_desc");
    return r;
}

QJsonObject InviteRecord::toJson() const {
    QJsonObject o;
    writeFields(*this, o, kRecordInts);
    o.insert(QStringLiteral("record_type"), recordTypeText(type));
    o.insert(QStringLiteral("install_time"), createdAt.toSecsSinceEpoch());
    o.insert(QStringLiteral("is_rewarded"), isRewarded);
    // Both optional texts keep their key when there is none and carry null, which optionalText
    // reads back as none.
    o.insert(QStringLiteral("invite_code"), inviteCode ? QJsonValue(*inviteCode) : QJsonValue());
    o.insert(QStringLiteral("reward_desc"), rewardDesc ? QJsonValue(*rewardDesc) : QJsonValue());
    return o;
}

QString InviteRecord::toString() const {
    return QStringLiteral("InviteRecord(recordId: %1, type: %2, createdAt: %3, totalInvited: %4, rewardDays: %5, isRewarded: %6)")
        .arg(recordId).arg(recordTypeText(type), createdAt.toString(Qt::ISODate)).arg(totalInvited).arg(rewardDays)
        .arg(show(isRewarded));
}

InviteRecordPagination InviteRecordPagination::fromJson(const QJsonObject& o) {
    InviteRecordPagination p;
    // Elements that are no objects are skipped: a list of one object, a null and a 5 yields one
    // record. The total is read separately and not adjusted, so it need not equal the length of
    // the list.
    for (const QJsonValue& v : o.value(QStringLiteral("list")).toArray())
        if (v.isObject()) p.list << InviteRecord::fromJson(v.toObject());
    readFields(p, o, kPageInts, intOf);
    return p;
}

// The parts are joined with + rather than arg(), so percent sequences in the link are left as they
// are.
QString inviteShareText(const QString& code, const QString& shareUrl) {
    return QStringLiteral("Velmoro邀您加入免费看剧！我的邀请码 ") + code + QStringLiteral("，点击 ") + shareUrl;
}

} // namespace velmoro
