/*
 * Loads the keys of an INI file through QSettings into a hash that no longer depends on the file.
 */
#include "common/services/preferences_file.h"

#include <QSettings>

namespace velmoro {

QHash<QString, QVariant> PreferencesFile::read(const QString& path) {
    QHash<QString, QVariant> values;
    const QSettings settings(path, QSettings::IniFormat);
    for (const QString& key : settings.allKeys()) values.insert(key, settings.value(key));
    return values;
}

} // namespace velmoro
