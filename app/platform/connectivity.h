#pragma once

#include <QList>
#include <QObject>

namespace velmoro {

// The kinds of connection the system reports, from QNetworkInformation.
enum class ConnectionKind { wifi, mobile, ethernet, vpn, bluetooth, other, none };

class Connectivity : public QObject {
    Q_OBJECT
public:
    explicit Connectivity(QObject* parent = nullptr);

    // Empty when no backend can tell (no NetworkManager, no D-Bus).
    QList<ConnectionKind> current() const;

Q_SIGNALS:
    void changed(const QList<ConnectionKind>& kinds);

private:
    bool m_available = false;
};

} // namespace velmoro
