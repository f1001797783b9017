#pragma once

#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace velmoro {

// Registered for the game pages' web view; holds no state.
class WebViewService : public QObject, public Registered<WebViewService> {
    Q_OBJECT
public:
    using QObject::QObject;
    QCoro::Task<WebViewService*> init() { co_return this; }
};

} // namespace velmoro
