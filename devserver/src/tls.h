// The service's own certificate authority and server certificate.
#pragma once

#include <string>

namespace devserver {

struct TlsFiles {
    std::string caCert;     // ca.pem: what clients add to their trust store
    std::string caKey;      // ca.key
    std::string serverCert; // server.pem: leaf followed by the CA
    std::string serverKey;  // server.key
};

// Creates the CA and a server certificate for 127.0.0.1 / localhost in `dataDir`
// unless both already exist and still match; returns their paths. Throws on failure.
TlsFiles ensureCertificates(const std::string& dataDir);

} // namespace devserver
