#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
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
    static QCoro::Task<Response> get(QUrl url, std::chrono::milliseconds timeout = std::chrono::seconds(15));
};

} // namespace velmoro
