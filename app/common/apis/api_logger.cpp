/*
 * Formats service traffic for the debug log and masks secret values on the way. ApiProvider
 * reports a request, then its answer or failure; each body passes through bodyText(), which parses
 * it, lets redacted() walk the tree and shortens the result. Masking works on parsed JSON, so a
 * body that cannot be parsed is shown only by its size.
 */
#include "common/apis/api_logger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmoro {

Q_LOGGING_CATEGORY(lcApiLog, "velmoro.api.log")
// Debug off by default: bodies are logged only when asked for.
Q_LOGGING_CATEGORY(lcApiBody, "velmoro.api.body", QtInfoMsg)

namespace {
// Counted in QString characters of the redacted text, not in bytes of the body.
constexpr qsizetype kMaxLoggedBody = 2048;
const QString kMask = QStringLiteral("***");
} // namespace

bool ApiLogger::isSecretKey(const QString& key) {
    // Credentials, phone numbers and the device identifier.
    static const QStringList secrets{QStringLiteral("token"),          QStringLiteral("passcode"),
                                     QStringLiteral("number"),         QStringLiteral("new_key"),
                                     QStringLiteral("mobile"),         QStringLiteral("app_user_mobile"),
                                     QStringLiteral("contact_number"), QStringLiteral("uid")};
    // Compares whole names without regard to case: "Token" matches, "token_type" does not. The
    // list serves header names and JSON members alike, so a new secret field has to be added here.
    return secrets.contains(key, Qt::CaseInsensitive);
}

QJsonValue ApiLogger::redacted(const QJsonValue& value) {
    if (value.isObject()) {
        // A copy, so the caller's value keeps its real contents. A secret member is masked whole,
        // even if it holds an object; other members are searched at every depth.
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = isSecretKey(it.key()) ? QJsonValue(kMask) : redacted(it.value());
        return object;
    }
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& item : value.toArray()) array.append(redacted(item));
        return array;
    }
    return value;
}

QString ApiLogger::bodyText(const QByteArray& body) {
    if (body.isEmpty()) return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("<%1 bytes>").arg(body.size());
    QByteArray text;
    if (doc.isObject())
        text = QJsonDocument(redacted(doc.object()).toObject()).toJson(QJsonDocument::Compact);
    else if (doc.isArray())
        text = QJsonDocument(redacted(doc.array()).toArray()).toJson(QJsonDocument::Compact);
    QString result = QString::fromUtf8(text);
    // The cut comes after masking, since a shortened body would no longer parse. 3000 characters
    // become the first 2048 and an ellipsis.
    if (result.size() > kMaxLoggedBody) result = result.left(kMaxLoggedBody) + QStringLiteral("…");
    return result;
}

void ApiLogger::request(const QString& url, const QHash<QByteArray, QByteArray>& headers, const QByteArray& body) {
    // Returns before the header list is built when nobody would read it. The body line below
    // therefore needs both categories enabled.
    if (!lcApiLog().isDebugEnabled()) return;
    QStringList shown;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        const QString name = QString::fromLatin1(it.key());
        shown << name + QStringLiteral(": ") + (isSecretKey(name) ? kMask : QString::fromUtf8(it.value()));
    }
    // QHash has no fixed order; sorting keeps the lines of two requests comparable.
    shown.sort();
    qCDebug(lcApiLog).noquote() << "-->" << "POST" << url << "{" << shown.join(QStringLiteral(", ")) << "}";
    qCDebug(lcApiBody).noquote() << "-->" << url << bodyText(body);
}

void ApiLogger::response(const QString& url, int status, qint64 elapsedMs, const QByteArray& body) {
    qCDebug(lcApiLog).noquote() << "<--" << status << url << QStringLiteral("(%1 ms)").arg(elapsedMs);
    // qCDebug evaluates its arguments only when the category is enabled, so bodyText() costs
    // nothing while bodies are not logged.
    qCDebug(lcApiBody).noquote() << "<--" << status << url << bodyText(body);
}

void ApiLogger::failure(const QString& url, int status, qint64 elapsedMs, const QString& error) {
    if (!lcApiLog().isDebugEnabled()) return;
    // A status of 0 means that no usable answer arrived and is shown as "-".
    qCDebug(lcApiLog).noquote() << "<-- failed" << (status > 0 ? QString::number(status) : QStringLiteral("-"))
                                << url << QStringLiteral("(%1 ms)").arg(elapsedMs) << error;
}

} // namespace velmoro
