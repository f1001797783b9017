// The decoders of stored state. The first byte picks one; the rest is what storage holds:
//   0 history list, 1 user record, 2 crash file, 3 analytics queue (preference values, JSON text)
//   4 the preferences file itself (INI).
// What decodes, written back by the client's own encoder, decodes to the same value; any text
// the preferences file gives, stored again the way the storage writer stores it, reads the same.
#include "fuzz_support.h"

#include "common/models/crash_event.h"
#include "common/models/history.h"
#include "common/models/sensor_event.h"
#include "common/models/user.h"
#include "common/models/vod_json.h"
#include "common/services/preferences_file.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSettings>
#include <QTemporaryDir>

#include <stdexcept>

using namespace velmoro;

namespace {

QString scratchFile() {
    // A new name each time: QSettings caches files by name and stamp.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/velmoro-fuzz-XXXXXX")
                                                                        : QDir::tempPath() + QStringLiteral("/velmoro-fuzz-XXXXXX"));
    static quint64 counter = 0;
    return dir.filePath(QStringLiteral("preferences-%1.ini").arg(++counter));
}

// The storage writer's way: QSettings::setValue of the text, synced to the file.
QHash<QString, QVariant> storeAndReload(const QList<std::pair<QString, QString>>& values) {
    const QString path = scratchFile();
    {
        QSettings settings(path, QSettings::IniFormat);
        for (const auto& [key, value] : values) settings.setValue(key, value);
        settings.sync();
    }
    QHash<QString, QVariant> read = PreferencesFile::read(path);
    QFile::remove(path);
    return read;
}

// StorageService::getString over what the file gave.
QString storedText(const QHash<QString, QVariant>& values, const QString& key) {
    const QVariant v = values.value(key);
    return v.isValid() ? v.toString() : QString();
}

// The texts go through the preferences file in the preferences case only: the file costs
// milliseconds a run, and any text can reach it there.
QString asStored(const QByteArray& json) { return QString::fromUtf8(json); }

void history(const QByteArray& stored) {
    const QJsonDocument doc = QJsonDocument::fromJson(stored);
    if (!doc.isArray()) return;
    QList<VideoHistory> list;
    try {
        list = vodjson::listOf<VideoHistory>(doc.array(), "video_history");
    } catch (const DecodeError&) {
        return;
    }
    for (const VideoHistory& h : list) (void)h.toString();
    const QByteArray written = QJsonDocument(vodjson::putList(list)).toJson(QJsonDocument::Compact);
    const QString back = asStored(written);
    QList<VideoHistory> again;
    try {
        again = vodjson::listOf<VideoHistory>(QJsonDocument::fromJson(back.toUtf8()).array(), "video_history");
    } catch (const DecodeError& e) {
        fuzz::fail("history decodes again", back, QString::fromUtf8(e.what()));
    }
    if (again != list) fuzz::fail("history round trip", back, QString::fromUtf8(QJsonDocument(vodjson::putList(again)).toJson()));
}

void user(const QByteArray& stored) {
    const QJsonDocument doc = QJsonDocument::fromJson(stored);
    if (!doc.isObject()) return;
    User first;
    try {
        first = User::fromJson(doc.object());
    } catch (const std::runtime_error&) {
        return;
    }
    (void)first.toString();
    const QByteArray written = QJsonDocument(first.toJson()).toJson(QJsonDocument::Compact);
    const QString back = asStored(written);
    User second;
    try {
        second = User::fromJson(QJsonDocument::fromJson(back.toUtf8()).object());
    } catch (const std::runtime_error& e) {
        fuzz::fail("user decodes again", back, QString::fromUtf8(e.what()));
    }
    if (!(second == first)) fuzz::fail("user round trip", back, second.toString());
}

// The crash file is read two ways: before appending, all or nothing; before uploading, every
// readable event.
void crashFile(const QByteArray& stored) {
    const QJsonDocument doc = QJsonDocument::fromJson(stored);
    QList<CrashEvent> readable;
    bool broken = false;
    for (const QJsonValue& v : doc.array()) {
        const std::optional<CrashEvent> e = v.isObject() ? CrashEvent::fromJson(v.toObject()) : std::nullopt;
        if (e) {
            (void)e->toString();
            readable.append(*e);
        } else {
            broken = true;
        }
    }
    if (broken || readable.isEmpty()) return;
    QJsonArray array;
    for (const CrashEvent& e : readable) array.append(e.toJson());
    const QByteArray written = QJsonDocument(array).toJson(QJsonDocument::Compact);
    const QJsonDocument again = QJsonDocument::fromJson(written);
    QList<CrashEvent> reread;
    for (const QJsonValue& v : again.array()) {
        const std::optional<CrashEvent> e = v.isObject() ? CrashEvent::fromJson(v.toObject()) : std::nullopt;
        if (!e) fuzz::fail("a written crash event reads back", fuzz::show(v), QString());
        reread.append(*e);
    }
    if (reread != readable) fuzz::fail("crash file round trip", QString::fromUtf8(written), QString());
}

void analyticsQueue(const QByteArray& stored) {
    QList<SensorEvent> events;
    try {
        events = SensorEvent::decodeQueue(stored);
    } catch (const std::runtime_error&) {
        return;
    }
    for (const SensorEvent& e : events) (void)e.toString();
    const QString back = asStored(SensorEvent::encodeQueue(events));
    QList<SensorEvent> again;
    try {
        again = SensorEvent::decodeQueue(back.toUtf8());
    } catch (const std::runtime_error& e) {
        fuzz::fail("analytics queue decodes again", back, QString::fromUtf8(e.what()));
    }
    if (again != events) fuzz::fail("analytics queue round trip", back, QString::fromUtf8(SensorEvent::encodeQueue(again)));
}

void preferences(const QByteArray& file) {
    const QString path = scratchFile();
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly)) return;
        out.write(file);
    }
    const QHash<QString, QVariant> values = PreferencesFile::read(path);
    QFile::remove(path);
    // Every text the client reads, stored again by the writer, reads the same.
    QList<std::pair<QString, QString>> texts;
    for (auto it = values.cbegin(); it != values.cend() && texts.size() < 32; ++it)
        texts.append({it.key(), storedText(values, it.key())});
    const QHash<QString, QVariant> again = storeAndReload(texts);
    for (const auto& [key, text] : texts) {
        const QString back = storedText(again, key);
        if (back != text) fuzz::fail("a preference reads back unchanged", key + QStringLiteral(" = ") + text, back);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietQt();
    if (size < 1) return 0;
    const QByteArray rest = fuzz::bytes(data + 1, size - 1);
    switch (data[0] % 5) {
    case 0: history(rest); break;
    case 1: user(rest); break;
    case 2: crashFile(rest); break;
    case 3: analyticsQueue(rest); break;
    default: preferences(rest); break;
    }
    return 0;
}
