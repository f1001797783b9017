#include "plain_http.h"

#include "build_config.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

namespace velmoro {
namespace {
QList<QSslCertificate>& extraCas() {
    static QList<QSslCertificate> cas;
    return cas;
}
std::chrono::milliseconds s_maxTimeout = std::chrono::milliseconds::max();
} // namespace

void PlainHttp::addCaCertificates(const QList<QSslCertificate>& certificates) { extraCas() += certificates; }

QSslConfiguration PlainHttp::sslConfiguration() {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    const QString caFile = QString::fromUtf8(build::kExtraCaFile);
    if (!caFile.isEmpty() && QFile::exists(caFile)) ssl.addCaCertificates(caFile);
    if (!extraCas().isEmpty()) ssl.addCaCertificates(extraCas());
    return ssl;
}

void PlainHttp::setMaxTimeout(std::chrono::milliseconds timeout) { s_maxTimeout = timeout; }

QCoro::Task<PlainHttp::Response> PlainHttp::get(QUrl url, std::chrono::milliseconds timeout) {
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // Only the configured address answers: a host named by a redirect must not decide whether
    // the application closes.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (url.scheme() == QLatin1String("https")) request.setSslConfiguration(sslConfiguration());
    timeout = std::min(timeout, s_maxTimeout);
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QNetworkReply* raw = reply.get();
    // The transfer time-out re-arms with every byte; a trickling server meets this one.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, raw, [raw] { raw->abort(); });
    deadline.start(timeout);
    raw->setReadBufferSize(256 * 1024);
    QByteArray received;
    bool tooLarge = false;
    auto take = [&, raw] {
        if (tooLarge || !raw->isOpen()) return; // aborted: nothing more to read
        if (received.size() + raw->bytesAvailable() > kMaxAnswerBytes) {
            tooLarge = true;
            raw->abort();
            return;
        }
        received += raw->readAll();
    };
    QObject::connect(raw, &QNetworkReply::readyRead, &deadline, take);
    if (!raw->isFinished()) co_await qCoro(raw, &QNetworkReply::finished);
    deadline.stop();
    take();
    raw->disconnect(&deadline);
    Response response;
    response.status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (tooLarge) {
        response.status = 0;
        response.error = QStringLiteral("answer over %1 bytes").arg(kMaxAnswerBytes);
        co_return response;
    }
    // Errors below 200 and from 300 on are the transport's (cut, aborted, past the deadline): whatever
    // arrived before is incomplete. The others stand for an HTTP status, kept with its body.
    const int error = raw->error();
    if (error != QNetworkReply::NoError && (response.status == 0 || error < 200 || (error >= 300 && error < 400))) {
        response.status = 0;
        response.error = raw->errorString();
        co_return response;
    }
    response.body = std::move(received);
    co_return response;
}

} // namespace velmoro
