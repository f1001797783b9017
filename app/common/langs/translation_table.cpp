/*
 * Loads the translation table from a resource and turns its rows into one key-to-text map per
 * column. instance() parses once, on first use, and keeps that result for the life of the process,
 * even when it is an empty table after a failure. Problems are logged rather than thrown, so
 * callers get a usable table either way.
 */
#include "translation_table.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcTable, "TranslationService")
}

const TranslationTable& TranslationTable::instance() {
    static const TranslationTable table = [] {
        QFile file(QString::fromLatin1(kResourcePath));
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcTable) << "translation table missing:" << file.errorString();
            return TranslationTable();
        }
        QString error;
        TranslationTable parsed = parse(file.readAll(), &error);
        if (!error.isEmpty()) qCWarning(lcTable).noquote() << "translation table unreadable:" << error;
        return parsed;
    }();
    return table;
}

TranslationTable TranslationTable::parse(const QByteArray& json, QString* error) {
    TranslationTable table;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (!doc.isObject()) {
        // Valid JSON with another root, such as an array, has no parse error to report and gets
        // its own text.
        if (error) *error = parseError.error != QJsonParseError::NoError ? parseError.errorString() : QStringLiteral("not an object");
        return table;
    }
    const QJsonObject root = doc.object();
    QStringList columns;
    for (const QJsonValue& c : root.value(QStringLiteral("columns")).toArray()) columns << c.toString();
    // Registers the columns up front, so one without a single text still exists as an empty map.
    for (const QString& c : columns) table.m_columns.insert(c, {});
    for (const QJsonValue& rowValue : root.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject row = rowValue.toObject();
        const QString key = row.value(QStringLiteral("key")).toString();
        if (key.isEmpty()) continue;
        for (const QString& column : columns) {
            // The source column is the key; other columns only where the row has a text.
            if (column == QLatin1String("zh_CN")) {
                table.m_columns[column].insert(key, key);
            } else if (row.value(column).isString()) {
                table.m_columns[column].insert(key, row.value(column).toString());
            }
        }
        // Counts rows with a key, not distinct keys: a repeated key overwrites its earlier text
        // but is counted again.
        ++table.m_rowCount;
    }
    return table;
}

} // namespace velmoro
