#pragma once

#include "common/apis/api_result.h"
#include "common/models/user_config.h"
#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>

namespace velmoro {

// The account's playback preferences on the service, mirrored into UserConfigStore.
// Nothing here fails towards its caller.
class UserConfigService : public QObject, public Registered<UserConfigService> {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<ApiResult>()>;
    using Send = std::function<QCoro::Task<ApiResult>(QJsonObject)>;

    explicit UserConfigService(QObject* parent = nullptr);
    QCoro::Task<> init() { co_return; }

    // Tests replace the two requests.
    void setRequests(Fetch fetch, Send send);

    // A successful answer replaces the local preferences; a failed one keeps them, so that a
    // network failure never loses the viewer's choice.
    QCoro::Task<> syncFromRemote();
    QCoro::Task<> updateAutoSkip(bool value);
    QCoro::Task<> updateAutoPlayNext(bool value);
    // Sends the record and makes it the local one, even when the service refuses it.
    QCoro::Task<> updateConfig(UserConfig config);
    QCoro::Task<> clearConfig();

private:
    Fetch m_fetch;
    Send m_send;
};

} // namespace velmoro
