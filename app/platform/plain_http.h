#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <chrono>

namespace velmoro {

// A one-off HTTP GET outside the API client (status check, IP location): a fresh client each
// time, trusting the system's authorities plus the build's extra CA file.
class PlainHttp {
public:
    struct Response {
        int status = 0;      // 0 when no response arrived
        QByteArray body;
        QString error;       // empty on a completed exchange
    };
    // Authorities trusted besides the system's and the build's (tests).
    static void addCaCertificates(const QList<QSslCertificate>& certificates);
    static QCoro::Task<Response> get(QUrl url, std::chrono::milliseconds timeout = std::chrono::seconds(15));
};

} // namespace velmoro
