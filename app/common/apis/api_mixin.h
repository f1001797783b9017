#pragma once

#include "common/apis/api_provider.h"

namespace velmoro {

// Gives services, stores and controllers the one call into the service API.
class ApiMixin {
protected:
    static QCoro::Task<ApiResult> post(const QString& path, const QJsonObject& body = {},
                                       const QHash<QByteArray, QByteArray>& headers = {}) {
        return ApiProvider::instance().post(path, body, headers);
    }
};

} // namespace velmoro
