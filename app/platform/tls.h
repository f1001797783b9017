#pragma once

#include <QString>

namespace velmoro {

// Trust: the system's store plus the deployment's extra authorities (VELMORO_EXTRA_CA_FILE),
// for every client the process makes (images in QML included). Certificate errors are
// never ignored anywhere.
class Tls {
public:
    static void installExtraAuthorities();
    // The PEM file players and other non-Qt clients should trust besides the system's; "" when none.
    static QString extraCaFile();
};

} // namespace velmoro
