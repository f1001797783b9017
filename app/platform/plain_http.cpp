#include "plain_http.h"

#include "build_config.h"

#include <QCoro/QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <memory>

namespace velmoro {
namespace {
QList<QSslCertificate>& extraCas() {
    static QList<QSslCertificate> cas;
    return cas;
}
} // namespace

void PlainHttp::addCaCertificates(const QList<QSslCertificate>& certificates) { extraCas() += certificates; }

QCoro::Task<PlainHttp::Response> PlainHttp::get(QUrl url, std::chrono::milliseconds timeout) {
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    if (url.scheme() == QLatin1String("https")) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        const QString caFile = QString::fromUtf8(build::kExtraCaFile);
        if (!caFile.isEmpty() && QFile::exists(caFile)) ssl.addCaCertificates(caFile);
        if (!extraCas().isEmpty()) ssl.addCaCertificates(extraCas());
        request.setSslConfiguration(ssl);
    }
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    co_await reply.get();
    Response response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError && response.status == 0) response.error = reply->errorString();
    co_return response;
}

} // namespace velmoro
