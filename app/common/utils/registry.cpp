/*
 * Owns the registered objects in one vector, whose order is the registration order that listing
 * and teardown rely on. Lookups scan it from the front and compare types.
 */
#include "common/utils/registry.h"

#include <QLoggingCategory>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcRegistry, "Registry")

struct Entry {
    std::type_index type;
    std::unique_ptr<QObject> object;
    QString name;
};

// A function-local static is built on first use, so it exists whenever the first registration
// comes.
std::vector<Entry>& entries() {
    static std::vector<Entry> list;
    return list;
}
} // namespace

void Registry::putObject(std::type_index type, std::unique_ptr<QObject> object, const char* name) {
    for (const Entry& e : entries()) {
        // Checked before anything is stored, so the earlier entry stays in place when this throws.
        if (e.type == type) throw std::logic_error(std::string("registered twice: ") + name);
    }
    qCDebug(lcRegistry) << "put" << name;
    entries().push_back(Entry{type, std::move(object), QString::fromLatin1(name)});
}

QObject* Registry::findObject(std::type_index type) {
    for (const Entry& e : entries()) {
        // Only the exact registered type matches; asking for a base class finds nothing.
        if (e.type == type) return e.object.get();
    }
    return nullptr;
}

void Registry::removeObject(std::type_index type) {
    auto& list = entries();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->type == type) {
            // Move out first so the object's destructor may look the registry up safely.
            std::unique_ptr<QObject> doomed = std::move(it->object);
            list.erase(it);
            return;
        }
    }
}

QStringList Registry::order() {
    QStringList names;
    for (const Entry& e : entries()) names << e.name;
    return names;
}

void Registry::clear() {
    auto& list = entries();
    // Each entry leaves the list before its object is destroyed, so a destructor can still find
    // objects registered earlier, but not itself.
    while (!list.empty()) {
        std::unique_ptr<QObject> doomed = std::move(list.back().object);
        list.pop_back();
    }
}

} // namespace velmoro
