#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace velmoro {

// Reading of the preferences INI file, apart from StorageService so that it can be driven alone.
struct PreferencesFile {
    // Every key of the file with its value; a missing or unreadable file gives none.
    static QHash<QString, QVariant> read(const QString& path);
};

} // namespace velmoro
