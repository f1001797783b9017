#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace velmoro {

// The one translation table: simplified-Chinese keys, one column per locale. The rows are
// committed data (assets/langs/translations.json); the zh_CN column is the key itself.
class TranslationTable {
public:
    // locale name -> key -> text
    using Columns = QHash<QString, QHash<QString, QString>>;

    static const TranslationTable& instance();
    // Parses the committed JSON form; an unreadable table gives an empty one and `error`.
    static TranslationTable parse(const QByteArray& json, QString* error = nullptr);

    const Columns& keys() const { return m_columns; }
    QStringList locales() const { return m_columns.keys(); }
    int rowCount() const { return m_rowCount; }
    bool isEmpty() const { return m_rowCount == 0; }

    static constexpr auto kResourcePath = ":/assets/langs/translations.json";

private:
    Columns m_columns;
    int m_rowCount = 0;
};

} // namespace velmoro
