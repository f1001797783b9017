#pragma once
// Storage on disk, the local history store and a history service whose service side is scripted:
// each remote add is handed to `onAdd` and answered with success.
#include "common/services/history_service.h"
#include "common/services/storage_service.h"
#include "common/stores/history_store.h"
#include "support/test_support.h"

#include <functional>

namespace velmoro::test {

inline QCoro::Task<ApiResult> answered(int code, QJsonValue data = {}) {
    ApiResult r;
    r.code = code;
    r.data = data;
    r.msg = QStringLiteral("refused");
    co_return r;
}

inline void putHistory(std::function<void(const QJsonObject&)> onAdd) {
    auto storage = std::make_unique<StorageService>();
    await(storage->init());
    Registry::put<StorageService>(std::move(storage));
    Registry::put<HistoryStore>(std::make_unique<HistoryStore>());
    auto service = std::make_unique<HistoryService>();
    HistoryService::Remote remote;
    remote.add = [onAdd = std::move(onAdd)](QJsonObject e) {
        onAdd(e);
        return answered(200);
    };
    remote.index = [](int) { return answered(500); };
    remote.remove = [](QString) { return answered(200); };
    service->setRemote(remote);
    Registry::put<HistoryService>(std::move(service));
}

} // namespace velmoro::test
