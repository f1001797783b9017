/*
 * Holds the invitation data as value types: the account's own invitation, single invitation
 * records and a page of them. Each is built by its static fromJson, and the plain members start at
 * zero, false or empty. The first two can also be written back and compared member by member; a
 * page is only read.
 */
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

namespace velmoro {

// The account's invitation: code, link, counters and the rules.
struct InviteInfo {
    // Properties make these members reachable by name through the meta-object system. inviteUnit,
    // rewardDaysUnit and adFreeRewardCount have none, so only C++ code can reach them.
    Q_GADGET
    Q_PROPERTY(QString inviteCode MEMBER inviteCode)
    Q_PROPERTY(int invitedTotal MEMBER invitedTotal)
    Q_PROPERTY(int remainToNextReward MEMBER remainToNextReward)
    Q_PROPERTY(QString shareUrl MEMBER shareUrl)
    Q_PROPERTY(QString sharePosterUrl MEMBER sharePosterUrl)
    Q_PROPERTY(QString ruleContent MEMBER ruleContent)
    Q_PROPERTY(QString inviteBgImage MEMBER inviteBgImage)
    Q_PROPERTY(bool forceBindPhone MEMBER forceBindPhone)
    Q_PROPERTY(bool inviteAdFreeEnabled MEMBER inviteAdFreeEnabled)
public:
    QString inviteCode;
    int invitedTotal = 0;
    int remainToNextReward = 0;
    int inviteUnit = 0;
    int rewardDaysUnit = 0;
    int adFreeRewardCount = 0;
    QString shareUrl;
    QString sharePosterUrl;
    QString ruleContent; // HTML
    QString inviteBgImage;
    bool forceBindPhone = false;
    bool inviteAdFreeEnabled = false;

    static InviteInfo fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const InviteInfo&) const = default;
};

enum class InviteRecordType { inviteSuccess, inviteFailed };
// The service's text for each kind of record.
QString recordTypeText(InviteRecordType type);
// The kind whose text this is; anything else counts as failed.
InviteRecordType inviteRecordTypeFromValue(const QString& text);

struct InviteRecord {
    int recordId = 0;
    // The default agrees with inviteRecordTypeFromValue, where an unknown text also counts as
    // failed.
    InviteRecordType type = InviteRecordType::inviteFailed;
    // Local time with whole-second precision when it comes from fromJson.
    QDateTime createdAt;
    int totalInvited = 0;
    int rewardDays = 0;
    bool isRewarded = false;
    // None when the service sent nothing, null or an empty text.
    std::optional<QString> inviteCode;
    std::optional<QString> rewardDesc;

    static InviteRecord fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const InviteRecord&) const = default;
};

struct InviteRecordPagination {
    QList<InviteRecord> list;
    // The service's own count, not derived from `list`.
    int total = 0;
    int page = 0;
    int pageSize = 0;

    static InviteRecordPagination fromJson(const QJsonObject& json);
};

// The text copied wherever the link is shared.
QString inviteShareText(const QString& code, const QString& shareUrl);

} // namespace velmoro

