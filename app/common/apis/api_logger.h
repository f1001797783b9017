#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QString>

namespace velmoro {

Q_DECLARE_LOGGING_CATEGORY(lcApiLog)
Q_DECLARE_LOGGING_CATEGORY(lcApiBody)

// Writes each service request, its answer and its failure to the debug log (category
// "velmoro.api.log"). Bodies carry personal data, so they go to their own category
// "velmoro.api.body", off unless a logging rule turns it on ("velmoro.api.body.debug=true").
// Secrets never reach either: the token header and the values of token, passcode, number,
// new_key, mobile, app_user_mobile, contact_number and uid anywhere in a JSON body are
// replaced by "***".
class ApiLogger {
public:
    static void request(const QString& url, const QHash<QByteArray, QByteArray>& headers, const QByteArray& body);
    static void response(const QString& url, int status, qint64 elapsedMs, const QByteArray& body);
    static void failure(const QString& url, int status, qint64 elapsedMs, const QString& error);

    static QJsonValue redacted(const QJsonValue& value);
    // A body for the log: redacted compact JSON, or its size when it is no JSON.
    static QString bodyText(const QByteArray& body);
    static bool isSecretKey(const QString& key);
};

} // namespace velmoro
