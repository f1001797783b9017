#pragma once
// Answers of the service as the request effects of controllers and stores return them.
#include "common/apis/api_result.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QJsonValue>
#include <QTimer>

namespace velmoro::test {

inline ApiResult answer(int code, const QJsonValue& data = QJsonValue::Null, const QString& msg = {}) {
    ApiResult r;
    r.code = code;
    r.msg = msg;
    r.data = data;
    return r;
}

// One turn of the event loop in the service: callers see a request in flight.
inline QCoro::Task<> later() {
    QTimer t;
    // Once: a repeating timer that fires twice before QCoro's queued resume runs resumes the
    // caller a second time, after its frame is gone.
    t.setSingleShot(true);
    t.start(1);
    co_await t;
}

} // namespace velmoro::test
