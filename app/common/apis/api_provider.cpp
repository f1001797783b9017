#include "common/apis/api_provider.h"

namespace velmoro {

struct ApiProvider::Body {};
struct ApiProvider::Attempt {};

ApiProvider::ApiProvider() = default;
ApiProvider::~ApiProvider() = default;

ApiProvider& ApiProvider::instance() {
    static ApiProvider provider;
    return provider;
}

QCoro::Task<ApiResult> ApiProvider::post(QString, QJsonObject, QHash<QByteArray, QByteArray>) {
    co_return ApiResult::failure(QStringLiteral("请求失败"));
}

QCoro::Task<ApiResult> ApiProvider::postMultipart(QString, QString, QString, QHash<QByteArray, QByteArray>) {
    co_return ApiResult::failure(QStringLiteral("请求失败"));
}

QString ApiProvider::baseUrl() { return m_baseUrl; }
void ApiProvider::resetBaseUrl() { m_baseUrl.clear(); }
void ApiProvider::addCaCertificates(const QList<QSslCertificate>& certificates) { m_extraCas += certificates; }
bool ApiProvider::addCaFile(const QString&) { return false; }

} // namespace velmoro
