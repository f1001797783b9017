/*
 * Reports the current kind of network connection from Qt's network information backend and signals
 * when it may have changed. The constructor loads the backend and remembers whether there is one;
 * current() asks it afresh on each call.
 */
#include "connectivity.h"

#include <QLoggingCategory>
#include <QNetworkInformation>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcConnectivity, "Connectivity")
}

Connectivity::Connectivity(QObject* parent)
    : QObject(parent) {
    // instance() is null until a backend is loaded, so one that is already loaded is reused.
    m_available = QNetworkInformation::instance() || QNetworkInformation::loadDefaultBackend();
    if (!m_available) {
        qCInfo(lcConnectivity) << "no network information backend; the network type stays unknown";
        return;
    }
    QNetworkInformation* info = QNetworkInformation::instance();
    // current() depends on both properties, so one network switch can emit changed twice.
    auto notify = [this] { Q_EMIT changed(current()); };
    connect(info, &QNetworkInformation::reachabilityChanged, this, notify);
    connect(info, &QNetworkInformation::transportMediumChanged, this, notify);
}

QList<ConnectionKind> Connectivity::current() const {
    QNetworkInformation* info = m_available ? QNetworkInformation::instance() : nullptr;
    if (!info) return {};
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Unknown: return {};
    case QNetworkInformation::Reachability::Disconnected: return {ConnectionKind::none};
    // Local, site and online reachability all go on to the medium, so a network without internet
    // access still counts as a connection.
    default: break;
    }
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::WiFi: return {ConnectionKind::wifi};
    case QNetworkInformation::TransportMedium::Cellular: return {ConnectionKind::mobile};
    case QNetworkInformation::TransportMedium::Ethernet: return {ConnectionKind::ethernet};
    case QNetworkInformation::TransportMedium::Bluetooth: return {ConnectionKind::bluetooth};
    // An unknown medium also ends here, as other and not as an empty list.
    default: return {ConnectionKind::other};
    }
}

} // namespace velmoro
