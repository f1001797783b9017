// Seeds the fuzz corpora from the local service's real answers (a folder of response bodies):
//   fuzz_seed ANSWERS OUT   writes OUT/{envelope,records,parse_utils,stored_state}/
// Records get the answer objects whose members best match each record's; stored state is
// written by the client's own encoders from records read out of the answers.
#include "records_table.h"

#include "common/models/crash_event.h"
#include "common/models/history.h"
#include "common/models/sensor_event.h"
#include "common/models/user.h"
#include "common/models/vod_json.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSettings>

#include <cstdio>

using namespace velmoro;

namespace {

// Turns a folder of saved answers into seed files for the fuzz targets. The answers are read first
// and flattened into shared lists of objects, arrays and leaf values, and the later steps draw on
// those lists. Each seed goes through save(), which writes below g_out, so main() sets g_out
// before the first call.
QString g_out;

// The file name is the SHA-1 of the content, selector byte included, so equal seeds land in one
// file while the same body under two selectors gives two.
void save(const QString& target, char selector, bool withSelector, const QByteArray& body) {
    const QByteArray content = withSelector ? QByteArray(1, selector) + body : body;
    const QString name = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex());
    QDir().mkpath(g_out + QLatin1Char('/') + target);
    QFile file(g_out + QLatin1Char('/') + target + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly)) file.write(content);
}

// QJsonDocument holds an object or an array at its root, so a scalar is wrapped in a list and the
// brackets are cut off again: 12 is printed as [12] and returned as 12. The parse_utils target
// puts such brackets back.
QByteArray compact(const QJsonValue& v) {
    if (v.isObject()) return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    if (v.isArray()) return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// Goes depth first and records a container before its members, so nested objects become candidates
// of their own. Null counts as a leaf, and empty containers are recorded too.
void walk(const QJsonValue& v, QList<QJsonObject>& objects, QList<QJsonArray>& arrays, QList<QJsonValue>& leaves) {
    if (v.isObject()) {
        objects.append(v.toObject());
        for (const QJsonValue& e : v.toObject()) walk(e, objects, arrays, leaves);
    } else if (v.isArray()) {
        arrays.append(v.toArray());
        for (const QJsonValue& e : v.toArray()) walk(e, objects, arrays, leaves);
    } else {
        leaves.append(v);
    }
}

// Shared keys divided by all distinct keys: a, b, c against b, c, d gives 2 / 4 = 0.5. An empty
// side scores 0, which also avoids dividing by zero.
double overlap(const QStringList& recordKeys, const QStringList& objectKeys) {
    if (recordKeys.isEmpty() || objectKeys.isEmpty()) return 0;
    const QSet<QString> a(recordKeys.begin(), recordKeys.end());
    const QSet<QString> b(objectKeys.begin(), objectKeys.end());
    // intersect() and unite() change the set they are called on, hence a fresh copy of a for each.
    return double(QSet<QString>(a).intersect(b).size()) / double(QSet<QString>(a).unite(b).size());
}

// Handles both kinds of fromJson: one returning the record, and one returning an optional, whose
// empty result is dropped. An object that makes the decoder throw is skipped, so one mismatch does
// not end the run.
template <class T> QList<T> readable(const QList<QJsonObject>& objects) {
    QList<T> out;
    for (const QJsonObject& o : objects) {
        try {
            const auto r = T::fromJson(o);
            if constexpr (requires { r.has_value(); }) {
                if (r) out.append(*r);
            } else {
                out.append(r);
            }
        } catch (const std::exception&) {
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seed ANSWERS OUT\n");
        return 2;
    }
    const QDir answers(QString::fromLocal8Bit(argv[1]));
    g_out = QString::fromLocal8Bit(argv[2]);

    QList<QJsonObject> objects;
    QList<QJsonArray> arrays;
    QList<QJsonValue> leaves;
    for (const QString& name : answers.entryList(QDir::Files)) {
        QFile file(answers.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray body = file.readAll();
        // Saved before parsing, so bodies that are not JSON become seeds too. The envelope target
        // reads its whole input as the body, so no selector is added.
        save(QStringLiteral("envelope"), 0, false, body);
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        if (doc.isObject()) walk(doc.object(), objects, arrays, leaves);
    }

    // Records: per record, the few answer objects (or lists) closest to its members.
    for (size_t i = 0; i < fuzz::kRecordCount; ++i) {
        const fuzz::RecordEntry& entry = fuzz::kRecords[i];
        const QStringList keys = entry.keys();
        QList<std::pair<double, QByteArray>> scored;
        if (entry.list) {
            // A list is scored by its first element alone; empty lists and lists of scalars are
            // left out.
            for (const QJsonArray& a : arrays)
                if (!a.isEmpty() && a.first().isObject())
                    scored.append({overlap(keys, a.first().toObject().keys()), compact(a)});
        } else {
            for (const QJsonObject& o : objects) scored.append({overlap(keys, o.keys()), compact(o)});
        }
        // Best score first: the loop below relies on this order to stop at the first score under
        // 0.3.
        std::sort(scored.begin(), scored.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
        int taken = 0;
        QSet<QByteArray> seen;
        for (const auto& [score, body] : scored) {
            if (taken >= 6 || score < 0.3) break;
            // Oversized and repeated bodies are passed over without using up one of the six
            // places.
            if (body.size() > 16384 || seen.contains(body)) continue;
            seen.insert(body);
            // The selector is the index in kRecords, so reordering that table makes existing seeds
            // drive other records.
            save(QStringLiteral("records"), static_cast<char>(i), true, body);
            ++taken;
        }
        // And the record's own printed form.
        save(QStringLiteral("records"), static_cast<char>(i), true,
             entry.list ? QByteArray("[") + compact(entry.printed()) + "]" : compact(entry.printed()));
    }

    // Lenient parsing: the distinct leaf values, and the texts that look like links.
    QSet<QByteArray> seenLeaves;
    for (const QJsonValue& v : leaves) {
        const QByteArray text = compact(v);
        // Repeats are dropped, and no new text is taken once the set holds 401.
        if (seenLeaves.contains(text) || seenLeaves.size() > 400) continue;
        seenLeaves.insert(text);
        // Selector 0 is below 128, which the target reads as a JSON value; 0x80 is 128, the first
        // byte that means a link. Link text is saved raw, without JSON quotes.
        save(QStringLiteral("parse_utils"), 0, true, text);
        if (v.isString() && (v.toString().contains(QLatin1String("//")) || v.toString().contains(QLatin1Char('.'))))
            save(QStringLiteral("parse_utils"), char(0x80), true, v.toString().toUtf8());
    }

    // Stored state, written by the client's encoders.
    const QList<VodInfo> vods = readable<VodInfo>(objects);
    QList<VideoHistory> history;
    // The numbers follow the position in vods, not the place in history: if vods[0] fails the
    // vodId test and vods[1] passes, the first entry gets 2, 第2集 and 60.
    for (qsizetype i = 0; i < vods.size() && history.size() < 5; ++i)
        if (vods[i].vodId) history.append(VideoHistory{vods[i], i + 1, QStringLiteral("第%1集").arg(i + 1),
                                                       VideoHistory::nowText(), 60 * i, VideoHistory::nowText()});
    const QByteArray historyText = QJsonDocument(vodjson::putList(history)).toJson(QJsonDocument::Compact);
    save(QStringLiteral("stored_state"), 0, true, historyText);
    // Outlives the loop because the preferences file below stores it too; it ends up as the last
    // user with a username, or stays empty if there is none.
    QByteArray userText;
    for (const User& u : readable<User>(objects)) {
        if (!u.username) continue;
        userText = QJsonDocument(u.toJson()).toJson(QJsonDocument::Compact);
        save(QStringLiteral("stored_state"), 1, true, userText);
    }
    // One event with every part filled, and one with an empty text, a zero and an empty object.
    const QList<CrashEvent> crashes{
        {QStringLiteral("std::runtime_error: boom"), QStringLiteral("#0 main\n#1 start"), 1765790000123,
         QJsonObject{{QStringLiteral("page"), QStringLiteral("player")}}},
        {QStringLiteral("未处理的异常"), QString(), 0, QJsonObject()}};
    QJsonArray crashArray;
    for (const CrashEvent& e : crashes) crashArray.append(e.toJson());
    save(QStringLiteral("stored_state"), 2, true, QJsonDocument(crashArray).toJson(QJsonDocument::Compact));
    QList<SensorEvent> queue;
    // The first three objects in walk order; mid() gives fewer when fewer were read.
    for (const QJsonObject& o : objects.mid(0, 3)) queue.append(SensorEvent{QStringLiteral("$AppViewScreen"), o, 0});
    queue.append(SensorEvent{QStringLiteral("AppCrashed"), QJsonObject{{QStringLiteral("$lib"), QStringLiteral("Qt")}}, 2});
    const QByteArray queueText = SensorEvent::encodeQueue(queue);
    save(QStringLiteral("stored_state"), 3, true, queueText);
    // The preferences file as the storage writer leaves it.
    const QString ini = g_out + QStringLiteral("/preferences.ini");
    {
        // The inner scope destroys the settings object before the file is read back.
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("video_history"), QString::fromUtf8(historyText));
        settings.setValue(QStringLiteral("user_info"), QString::fromUtf8(userText));
        settings.setValue(QStringLiteral("sensor_event_queue"), QString::fromUtf8(queueText));
        settings.setValue(QStringLiteral("is_first_open"), false);
        settings.setValue(QStringLiteral("locale"), QStringLiteral("zh_TW"));
        // The comma and the non-ASCII letters make QSettings quote and escape this value in the
        // INI text.
        settings.setValue(QStringLiteral("download_path"), QStringLiteral("/home/user/下载, 视频"));
        settings.sync();
    }
    QFile file(ini);
    if (file.open(QIODevice::ReadOnly)) save(QStringLiteral("stored_state"), 4, true, file.readAll());
    file.close();
    // The INI file was a staging copy; its bytes are already saved as a stored_state seed with
    // selector 4.
    QFile::remove(ini);
    // These totals count every occurrence found, repeats included, not the seeds written.
    std::printf("fuzz_seed: %lld objects, %lld lists, %lld values read\n", (long long)objects.size(),
                (long long)arrays.size(), (long long)leaves.size());
    return 0;
}
