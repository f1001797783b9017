#include "platform/image_cache.h"

#include <QAbstractNetworkCache>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkRequest>
#include <QQmlEngine>
#include <QStandardPaths>

namespace velmoro {
namespace {

// A poster's address does not get another picture behind it, so a stored answer is good for as
// long as it is kept: it is read from disk without asking the server, whatever its freshness
// headers say. (PreferCache still goes to the network for an answer without them.)
class CachingManager : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& original, QIODevice* data) override {
        if (op != GetOperation || original.attribute(QNetworkRequest::CacheLoadControlAttribute).isValid() ||
            !cache() || !cache()->metaData(original.url()).isValid())
            return QNetworkAccessManager::createRequest(op, original, data);
        QNetworkRequest request(original);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysCache);
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

} // namespace

ImageCacheFactory::ImageCacheFactory(QString directory, qint64 maxBytes)
    : m_directory(std::move(directory))
    , m_maxBytes(maxBytes) {}

QNetworkAccessManager* ImageCacheFactory::create(QObject* parent) {
    auto* manager = new CachingManager(parent);
    // A disk cache object belongs to one manager and one thread; several over one folder is
    // how they share: entries are written to a temporary file and renamed into place.
    auto* cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(m_directory);
    cache->setMaximumCacheSize(m_maxBytes);
    manager->setCache(cache);
    return manager;
}

QString ImageCacheFactory::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
}

void ImageCacheFactory::install(QQmlEngine& engine) {
    // Outlives every engine: QML may still ask for a manager while a window is torn down.
    static ImageCacheFactory factory;
    engine.setNetworkAccessManagerFactory(&factory);
}

} // namespace velmoro
