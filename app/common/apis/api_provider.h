#pragma once

#include "common/apis/api_result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QString>

#include <chrono>
#include <memory>

class QNetworkReply;

namespace velmoro {

// The one client of the service API: HTTPS POST to "https://" + host + "/Pc" + path, with the
// identification headers and the token, up to three attempts on network failures (200 ms
// apart, each retry on a freshly picked host), every outcome turned into an ApiResult.
// Successes and failures are recorded against the host the attempt was actually sent to.
// Redirects are never followed (the token would travel to whoever the answer names), answers
// over kMaxAnswerBytes are refused, and one deadline bounds the whole call.
class ApiProvider {
public:
    struct Timeouts {
        // Idle limits of each phase, re-armed by every byte.
        std::chrono::milliseconds connect{60000};
        std::chrono::milliseconds send{60000};
        std::chrono::milliseconds receive{60000};
        // The whole call, retries included: a server trickling bytes cannot hold it longer.
        std::chrono::milliseconds total{90000};
    };

    ApiProvider();
    ~ApiProvider();
    ApiProvider(const ApiProvider&) = delete;
    ApiProvider& operator=(const ApiProvider&) = delete;

    // Created on first use; lives until the process ends.
    static ApiProvider& instance();

    // Arguments by value: the coroutine outlives the caller's temporaries.
    QCoro::Task<ApiResult> post(QString path, QJsonObject body = {}, QHash<QByteArray, QByteArray> headers = {});
    // Without the session token: for the device sign-in, which gets a token, and which the
    // service would refuse while it carries one the service rejected.
    QCoro::Task<ApiResult> postWithoutToken(QString path, QJsonObject body = {});
    // One file as the multipart part `filePartName`.
    QCoro::Task<ApiResult> postMultipart(QString path, QString filePartName, QString filePath,
                                         QHash<QByteArray, QByteArray> headers = {});

    // The base address requests go to until a network failure moves it ("https://host/Pc").
    QString baseUrl();
    // Drops the sticky base address; the next request picks a host again.
    void resetBaseUrl();

    // Calls started and not yet finished (retries included).
    int callsInFlight() const { return m_inFlight; }

    void setTimeouts(Timeouts timeouts) { m_timeouts = timeouts; }
    Timeouts timeouts() const { return m_timeouts; }
    void setRetryDelay(std::chrono::milliseconds delay) { m_retryDelay = delay; }
    std::chrono::milliseconds retryDelay() const { return m_retryDelay; }

    // Trusted authorities: the system store plus these (VELMORO_EXTRA_CA_FILE by default).
    void addCaCertificates(const QList<QSslCertificate>& certificates);
    bool addCaFile(const QString& pemPath);

    static constexpr int kMaxRetries = 2;
    static constexpr qint64 kMaxAnswerBytes = 8 * 1024 * 1024;
    static constexpr auto kPathPrefix = "Pc";

private:
    struct Body;
    struct Attempt;
    QCoro::Task<ApiResult> execute(QString path, std::shared_ptr<const Body> body,
                                   QHash<QByteArray, QByteArray> headers, bool withToken = true);
    QCoro::Task<Attempt> send(const QString& url, const Body& body, const QHash<QByteArray, QByteArray>& headers,
                              std::chrono::milliseconds remaining);

    QNetworkAccessManager m_network;
    QList<QSslCertificate> m_extraCas;
    QString m_baseUrl;
    QString m_baseHost; // the pool entry m_baseUrl was built from
    Timeouts m_timeouts;
    std::chrono::milliseconds m_retryDelay{200};
    int m_inFlight = 0;
};

} // namespace velmoro
