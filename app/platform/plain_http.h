#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>

namespace velmoro {

// A one-off HTTP GET outside the API client (status check, IP location): a fresh client each
// time, trusting the system's authorities plus the build's extra CA file. The time-out bounds
// the whole exchange, answers over kMaxAnswerBytes are refused, and redirects are not followed
// (the answer is the 3xx itself).
class PlainHttp {
public:
    struct Response {
        int status = 0;      // 0 when no response arrived
        QByteArray body;
        QString error;       // empty on a completed exchange
    };
    // Authorities trusted besides the system's and the build's (tests).
    static void addCaCertificates(const QList<QSslCertificate>& certificates);
    // The system's authorities plus the build's and the tests' (other plain clients use it too).
    static QSslConfiguration sslConfiguration();
    // No GET waits longer than this, whatever its caller asks (robustness runs shorten it).
    static void setMaxTimeout(std::chrono::milliseconds timeout);
    static constexpr qint64 kMaxAnswerBytes = 8 * 1024 * 1024;
    static QCoro::Task<Response> get(QUrl url, std::chrono::milliseconds timeout = std::chrono::seconds(15));
};

} // namespace velmoro
