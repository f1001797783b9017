/*
 * Sends a viewer's opening and ending marks to the API and mirrors them in CustomVideoConfigStore.
 * An edit or a removal makes its request first and then changes the store whatever the answer was;
 * syncing from a detail and clearing go straight to the store. Failures end in the log, so a
 * caller awaiting an operation cannot tell success from failure.
 */
#include "common/services/custom_video_config_service.h"

#include "common/apis/api.h"
#include "common/stores/custom_video_config_store.h"

#include <QLoggingCategory>
#include <QPointer>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcCustomVideoConfigService, "CustomVideoConfigService")

constexpr int kTimeSourceViewer = 2;

void warn(const char* failure, const QString& error) {
    qCWarning(lcCustomVideoConfigService).noquote() << QString::fromUtf8(failure) + error;
}
void warn(const char* failure, const std::exception& e) {
    warn(failure, QString::fromUtf8(e.what()));
}
} // namespace

CustomVideoConfigService::CustomVideoConfigService(QObject* parent)
    : QObject(parent)
    , m_send([](QString vodId, int startAt, int endAt) {
        return Api::userVodEditOrAddOne(std::move(vodId), startAt, endAt);
    }) {}

void CustomVideoConfigService::setRequest(Send send) {
    m_send = std::move(send);
}

QCoro::Task<> CustomVideoConfigService::send(QString vodId, qint64 startAt, qint64 endAt,
                                             const char* failure) {
    try {
        // m_send is called inside the try so that an exception thrown while the task is being made
        // is logged like one thrown while it runs.
        QCoro::Task<ApiResult> request = m_send(vodId, static_cast<int>(startAt), static_cast<int>(endAt));
        const ApiResult result = co_await std::move(request);
        // A refused request comes back as a result with a message, without an exception, so it
        // needs its own check.
        if (!result.ok()) warn(failure, result.msg);
    } catch (const std::exception& e) {
        warn(failure, e);
    }
}

QCoro::Task<> CustomVideoConfigService::updateOpeningConfig(QString vodId, qint64 positionSeconds) {
    co_await updateMark(std::move(vodId), positionSeconds, Mark::Opening);
}

QCoro::Task<> CustomVideoConfigService::updateEndingConfig(QString vodId, qint64 positionSeconds) {
    co_await updateMark(std::move(vodId), positionSeconds, Mark::Ending);
}

QCoro::Task<> CustomVideoConfigService::updateMark(QString vodId, qint64 position, Mark mark) {
    // The service can be destroyed while the request is awaited; the pointer is tested before the
    // local step.
    const QPointer<CustomVideoConfigService> self(this);
    const bool opening = mark == Mark::Opening;
    // The same text for the request and the local step.
    const char* failure = opening ? "更新片頭自定义视频配置失败: " : "更新片尾自定义视频配置失败: ";
    // The other mark goes as 0 (the service keeps it); locally it stays as it was.
    const qint64 startAt = opening ? position : 0;
    // An opening at 90 is sent as (90, 0), an ending at 90 as (0, 90).
    const qint64 endAt = opening ? 0 : position;
    co_await send(vodId, startAt, endAt, failure);
    if (!self) co_return;
    try {
        // Looked up after the await, so no store pointer is held across the request.
        CustomVideoConfigStore* store = Registry::find<CustomVideoConfigStore>();
        if (!store) co_return;
        // Starting from the stored tag keeps the other mark: if 90 and 0 are read here, an ending
        // at 2400 gives 90 and 2400.
        SkipTag tag = store->skipTagFor(vodId);
        (opening ? tag.opening : tag.ending) = position;
        store->putFirst(CustomVideoConfig{vodId, tag});
        co_await store->saveConfigList();
    } catch (const std::exception& e) {
        warn(failure, e);
    }
}

QCoro::Task<> CustomVideoConfigService::removeConfig(QString vodId) {
    const QPointer<CustomVideoConfigService> self(this);
    co_await send(vodId, 0, 0, "重置自定义视频配置失败: ");
    if (!self) co_return;
    try {
        CustomVideoConfigStore* store = Registry::find<CustomVideoConfigStore>();
        // The list is saved only when removeFor reports that it removed something.
        if (store && store->removeFor(vodId)) co_await store->saveConfigList();
    } catch (const std::exception& e) {
        warn("删除自定义视频配置失败: ", e);
    }
}

QCoro::Task<> CustomVideoConfigService::syncFromRemoteDetail(QString vodId, VideoPlayUrlDetail detail) {
    try {
        if (detail.timeSource != kTimeSourceViewer) co_return;
        CustomVideoConfigStore* store = Registry::find<CustomVideoConfigStore>();
        if (!store) co_return;
        // The inner try exists for its message, which names the video; the outer one covers the
        // steps before it.
        try {
            // Unlike updateMark, this does not read the old tag: a detail with 0 and 2400
            // overwrites a local opening of 90 with 0.
            store->putFirst(CustomVideoConfig{vodId, SkipTag{detail.startAt, detail.endAt}});
            co_await store->saveConfigList();
        } catch (const std::exception& e) {
            qCWarning(lcCustomVideoConfigService).noquote()
                << QStringLiteral("[ERROR] Failed to sync remote custom video config ") + vodId +
                       QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    } catch (const std::exception& e) {
        warn("同步自定义视频配置失败: ", e);
    }
}

QCoro::Task<> CustomVideoConfigService::clearConfig() {
    try {
        if (CustomVideoConfigStore* store = Registry::find<CustomVideoConfigStore>())
            co_await store->clearConfig();
    } catch (const std::exception& e) {
        warn("清空自定义视频配置失败: ", e);
    }
}

} // namespace velmoro
