#pragma once

#include "common/apis/api_result.h"
#include "common/models/video.h"
#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>

namespace velmoro {

// The viewer's own opening/ending marks: sent to the service, kept in CustomVideoConfigStore.
// Nothing here fails towards its caller; each operation logs its own failures.
class CustomVideoConfigService : public QObject, public Registered<CustomVideoConfigService> {
    Q_OBJECT
public:
    // vodId, opening and ending in whole seconds; 0 leaves a mark out.
    using Send = std::function<QCoro::Task<ApiResult>(QString vodId, int startAt, int endAt)>;

    explicit CustomVideoConfigService(QObject* parent = nullptr);
    QCoro::Task<> init() { co_return; }

    // Tests replace the request.
    void setRequest(Send send);

    // The local marks change whatever the service answers.
    QCoro::Task<> updateOpeningConfig(QString vodId, qint64 positionSeconds);
    QCoro::Task<> updateEndingConfig(QString vodId, qint64 positionSeconds);
    QCoro::Task<> removeConfig(QString vodId);
    // Marks of time source 2 are the viewer's own kept on the service: they replace the local
    // ones, zeros included. Other details change nothing.
    QCoro::Task<> syncFromRemoteDetail(QString vodId, VideoPlayUrlDetail detail);
    QCoro::Task<> clearConfig();

private:
    enum class Mark { Opening, Ending };
    QCoro::Task<> updateMark(QString vodId, qint64 positionSeconds, Mark mark);
    // Logs a failure with `failure`; never throws.
    QCoro::Task<> send(QString vodId, qint64 startAt, qint64 endAt, const char* failure);

    Send m_send;
};

} // namespace velmoro
