#pragma once

#include "common/apis/api_result.h"

#include <QByteArray>
#include <QString>

namespace velmoro {

// The envelope reader of ApiProvider, on its own so that it can be driven without a network.
struct ApiEnvelope {
    // Reads the envelope of a completed (2xx) response; `url` only names the answer in the log.
    static ApiResult read(const QString& url, int status, const QString& reason, const QByteArray& body);
};

} // namespace velmoro
