/*
 * Adds the certificates of the build's extra CA file to Qt's default TLS configuration.
 */
#include "platform/tls.h"

#include "build_config.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcTls, "Tls")
}

QString Tls::extraCaFile() {
    const QString file = QString::fromUtf8(build::kExtraCaFile);
    return !file.isEmpty() && QFile::exists(file) ? file : QString();
}

void Tls::installExtraAuthorities() {
    const QString file = extraCaFile();
    if (file.isEmpty()) return;
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(file, QSsl::Pem);
    if (extra.isEmpty()) {
        qCWarning(lcTls) << "no certificate in" << file;
        return;
    }
    // Starts from the present default so that its authorities stay trusted. Existing connections
    // are not affected, so this has to run before the first one is made.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(extra);
    QSslConfiguration::setDefaultConfiguration(config);
}

} // namespace velmoro
