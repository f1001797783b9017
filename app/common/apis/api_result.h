#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace velmoro {

// The envelope every service call ends in. Failures never throw: they come back here with a
// code other than 200 and a message fit to show ("请求超时", "请求失败" or the server's own).
struct ApiResult {
    int code = -1;
    QString msg;
    QJsonValue data;

    bool ok() const { return code == 200; }
    // `data` when it has that shape, else an empty object / array.
    QJsonObject dataJson() const { return data.isObject() ? data.toObject() : QJsonObject(); }
    QJsonArray dataList() const { return data.isArray() ? data.toArray() : QJsonArray(); }

    static ApiResult failure(QString msg, int code = -1) {
        ApiResult result;
        result.code = code;
        result.msg = std::move(msg);
        return result;
    }
};

} // namespace velmoro
