#include "platform/image_cache.h"

#include <QAbstractNetworkCache>
#include <QBuffer>
#include <QCryptographicHash>
#include <QHash>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkRequest>
#include <QQmlEngine>
#include <QStandardPaths>

#include <memory>
#include <optional>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcImageCache, "ImageCache")

constexpr char kDigestHeader[] = "X-Velmoro-Body-Sha1";

QByteArray digestOf(const QByteArray& body) {
    return QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex();
}

// Every entry carries the digest of its body in its stored headers. An entry whose body does not
// match on the way out (cut short by a kill or a power cut, garbled on disk, or stored before
// digests) is removed and fetched again, so a picture is never shown half. Writing stays the
// base class's: a temporary file renamed into place.
class CheckedDiskCache : public QNetworkDiskCache {
public:
    using QNetworkDiskCache::QNetworkDiskCache;

    // The body is gathered here so that its digest can go into the header, which the base class
    // writes before the body.
    QIODevice* prepare(const QNetworkCacheMetaData& metaData) override {
        if (!metaData.isValid() || !metaData.url().isValid() || !metaData.saveToDisk()) return nullptr;
        for (const auto& [name, value] : metaData.rawHeaders())
            if (name.compare("content-length", Qt::CaseInsensitive) == 0 &&
                value.toLongLong() > maximumCacheSize() * 3 / 4)
                return nullptr; // the base class's limit
        auto* buffer = new QBuffer(this);
        buffer->open(QIODevice::ReadWrite);
        m_pending.insert(buffer, metaData);
        return buffer;
    }

    void insert(QIODevice* device) override {
        const auto it = m_pending.find(device);
        if (it == m_pending.end()) return;
        QNetworkCacheMetaData metaData = it.value();
        m_pending.erase(it);
        const QByteArray body = static_cast<QBuffer*>(device)->data();
        device->deleteLater();
        QNetworkCacheMetaData::RawHeaderList headers = metaData.rawHeaders();
        headers.removeIf(
            [](const auto& h) { return h.first.compare(kDigestHeader, Qt::CaseInsensitive) == 0; });
        headers.append({QByteArray(kDigestHeader), digestOf(body)});
        metaData.setRawHeaders(headers);
        QIODevice* file = QNetworkDiskCache::prepare(metaData);
        if (!file) return;
        file->write(body);
        QNetworkDiskCache::insert(file);
    }

    bool remove(const QUrl& url) override {
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            if (it.value().url() == url) {
                it.key()->deleteLater();
                it = m_pending.erase(it);
            } else {
                ++it;
            }
        }
        if (m_checked && m_checked->first == url) m_checked.reset();
        return QNetworkDiskCache::remove(url);
    }

    QIODevice* data(const QUrl& url) override {
        std::optional<QByteArray> body;
        if (m_checked && m_checked->first == url)
            body = std::move(m_checked->second);
        else
            body = intactBody(url);
        m_checked.reset();
        if (!body) return nullptr;
        auto* buffer = new QBuffer;
        buffer->setData(*body);
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    }

    // Whether `url` has an entry that reads back whole; a broken one is removed. The body is
    // kept for the data() call that follows, so the file is read once.
    bool hasIntactEntry(const QUrl& url) {
        if (!metaData(url).isValid()) return false;
        std::optional<QByteArray> body = intactBody(url);
        if (!body) return false;
        m_checked.emplace(url, std::move(*body));
        return true;
    }

private:
    std::optional<QByteArray> intactBody(const QUrl& url) {
        const std::unique_ptr<QIODevice> device(QNetworkDiskCache::data(url));
        if (!device) return std::nullopt;
        const QByteArray body = device->readAll();
        QByteArray expected;
        for (const auto& [name, value] : metaData(url).rawHeaders())
            if (name.compare(kDigestHeader, Qt::CaseInsensitive) == 0) expected = value;
        if (expected.isEmpty() || expected != digestOf(body)) {
            qCInfo(lcImageCache) << "dropping a broken cache entry, fetching it again:" << url.toString();
            QNetworkDiskCache::remove(url);
            return std::nullopt;
        }
        return body;
    }

    QHash<QIODevice*, QNetworkCacheMetaData> m_pending;
    std::optional<std::pair<QUrl, QByteArray>> m_checked;
};

// A poster's address does not get another picture behind it, so a stored answer is good for as
// long as it is kept: it is read from disk without asking the server, whatever its freshness
// headers say. (PreferCache still goes to the network for an answer without them.)
class CachingManager : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& original, QIODevice* data) override {
        auto* checked = dynamic_cast<CheckedDiskCache*>(cache());
        if (op != GetOperation || original.attribute(QNetworkRequest::CacheLoadControlAttribute).isValid() ||
            !checked || !checked->hasIntactEntry(original.url()))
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
    auto* cache = new CheckedDiskCache(manager);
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
