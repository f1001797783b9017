#include "common/models/invite.h"

#include "common/utils/parse_utils.h"

#include <QJsonArray>

namespace velmoro {
namespace {
int intOf(const QJsonObject& o, const char* key) { return static_cast<int>(ParseUtils::parseInt(o.value(QLatin1String(key)))); }
QString textOf(const QJsonObject& o, const char* key) { return ParseUtils::parseString(o.value(QLatin1String(key))); }
// On only for 1: the service also sends 0 and 2 for off.
bool flagOf(const QJsonObject& o, const char* key) { return intOf(o, key) == 1; }
std::optional<QString> optionalText(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    const QString s = ParseUtils::parseString(v);
    return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}
QString show(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
} // namespace

InviteInfo InviteInfo::fromJson(const QJsonObject& o) {
    InviteInfo i;
    i.inviteCode = textOf(o, "invite_code");
    i.invitedTotal = intOf(o, "invited_total");
    i.remainToNextReward = intOf(o, "remain_to_next_reward");
    i.inviteUnit = intOf(o, "invite_unit");
    i.rewardDaysUnit = intOf(o, "reward_days_per_unit");
    i.adFreeRewardCount = intOf(o, "ad_free_reward_count");
    i.shareUrl = textOf(o, "share_url");
    i.sharePosterUrl = textOf(o, "pc_share_image_url");
    i.ruleContent = textOf(o, "rule_content");
    i.inviteBgImage = textOf(o, "pc_share_bg_url");
    i.forceBindPhone = flagOf(o, "force_bind_phone");
    i.inviteAdFreeEnabled = flagOf(o, "ad_free_switch");
    return i;
}

QJsonObject InviteInfo::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("invite_code"), inviteCode);
    o.insert(QStringLiteral("invited_total"), invitedTotal);
    o.insert(QStringLiteral("remain_to_next_reward"), remainToNextReward);
    o.insert(QStringLiteral("invite_unit"), inviteUnit);
    o.insert(QStringLiteral("reward_days_per_unit"), rewardDaysUnit);
    o.insert(QStringLiteral("ad_free_reward_count"), adFreeRewardCount);
    o.insert(QStringLiteral("share_url"), shareUrl);
    o.insert(QStringLiteral("pc_share_image_url"), sharePosterUrl);
    o.insert(QStringLiteral("rule_content"), ruleContent);
    o.insert(QStringLiteral("pc_share_bg_url"), inviteBgImage);
    o.insert(QStringLiteral("force_bind_phone"), forceBindPhone);
    o.insert(QStringLiteral("ad_free_switch"), inviteAdFreeEnabled);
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

InviteRecordType inviteRecordTypeFromValue(const QString& text) {
    return text == recordTypeText(InviteRecordType::inviteSuccess) ? InviteRecordType::inviteSuccess
                                                                   : InviteRecordType::inviteFailed;
}

InviteRecord InviteRecord::fromJson(const QJsonObject& o) {
    InviteRecord r;
    r.recordId = intOf(o, "record_id");
    r.type = inviteRecordTypeFromValue(textOf(o, "record_type"));
    r.createdAt = QDateTime::fromSecsSinceEpoch(ParseUtils::parseInt(o.value(QLatin1String("install_time")))).toLocalTime();
    r.totalInvited = intOf(o, "cumulative_invited");
    r.rewardDays = intOf(o, "reward_days");
    r.isRewarded = flagOf(o, "is_rewarded");
    r.inviteCode = optionalText(o, "invite_code");
    r.rewardDesc = optionalText(o, "reward_desc");
    return r;
}

QJsonObject InviteRecord::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("record_id"), recordId);
    o.insert(QStringLiteral("record_type"), recordTypeText(type));
    o.insert(QStringLiteral("install_time"), createdAt.toSecsSinceEpoch());
    o.insert(QStringLiteral("cumulative_invited"), totalInvited);
    o.insert(QStringLiteral("reward_days"), rewardDays);
    o.insert(QStringLiteral("is_rewarded"), isRewarded);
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
    for (const QJsonValue& v : o.value(QStringLiteral("list")).toArray())
        if (v.isObject()) p.list << InviteRecord::fromJson(v.toObject());
    p.total = intOf(o, "total");
    p.page = intOf(o, "page");
    p.pageSize = intOf(o, "page_size");
    return p;
}

QString inviteShareText(const QString& code, const QString& shareUrl) {
    return QStringLiteral("Velmoro邀您加入免费看剧！我的邀请码 ") + code + QStringLiteral("，点击 ") + shareUrl;
}

} // namespace velmoro
