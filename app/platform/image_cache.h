#pragma once

#include <QQmlNetworkAccessManagerFactory>
#include <QString>

class QNetworkAccessManager;
class QQmlEngine;

namespace velmoro {

// The network clients QML makes for images (posters, banners, ad pictures): every one keeps
// its answers on disk and answers a repeated request from there, so a poster shown again, in
// this run or a later one, is not fetched again. Requests use the process-wide TLS defaults
// (Tls::installExtraAuthorities), like every other client.
class ImageCacheFactory : public QQmlNetworkAccessManagerFactory {
public:
    static constexpr qint64 kMaxBytes = 200LL * 1024 * 1024;

    // The default folder is <cache location>/images.
    explicit ImageCacheFactory(QString directory = defaultDirectory(), qint64 maxBytes = kMaxBytes);

    // Called by the engine on the thread that will use the manager (QML loads images on a
    // thread of its own), so each manager gets its own cache object over the shared folder.
    QNetworkAccessManager* create(QObject* parent) override;

    QString directory() const { return m_directory; }
    static QString defaultDirectory();
    // The process's factory on `engine`; it lives until the process ends.
    static void install(QQmlEngine& engine);

private:
    QString m_directory;
    qint64 m_maxBytes;
};

} // namespace velmoro
