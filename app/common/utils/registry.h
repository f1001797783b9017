#pragma once

#include <QObject>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace velmoro {

// The one process-wide registry of services, stores and page controllers, keyed by type.
// Everything is created on the GUI thread and lives until `clear()` (process end or a test).
class Registry {
public:
    // Takes ownership. Registering the same type twice is a programming error.
    template <class T> static T& put(std::unique_ptr<T> instance) {
        static_assert(std::is_base_of_v<QObject, T>, "registered objects are QObjects");
        T* raw = instance.get();
        putObject(std::type_index(typeid(T)), std::unique_ptr<QObject>(instance.release()),
                  T::staticMetaObject.className());
        return *raw;
    }

    template <class T> static T* find() {
        return static_cast<T*>(findObject(std::type_index(typeid(T))));
    }

    template <class T> static bool has() { return find<T>() != nullptr; }

    template <class T> static T& get() {
        if (T* found = find<T>()) return *found;
        throw std::logic_error(std::string("not registered: ") + T::staticMetaObject.className());
    }

    // Removes one entry (page controllers whose route went away); services and stores stay.
    template <class T> static void remove() { removeObject(std::type_index(typeid(T))); }

    // Class names in registration order.
    static QStringList order();
    // Destroys everything in reverse registration order.
    static void clear();

private:
    static void putObject(std::type_index type, std::unique_ptr<QObject> object, const char* name);
    static QObject* findObject(std::type_index type);
    static void removeObject(std::type_index type);
};

// Gives a registered class its accessor: `Foo::to()`.
template <class T> struct Registered {
    static T& to() { return Registry::get<T>(); }
    static bool isRegistered() { return Registry::has<T>(); }
};

} // namespace velmoro

// Exposes a registered instance as a QML singleton; QML never constructs it.
// Qt 6.4 prefers a default constructor over `create`: a QML singleton class must have none
// (take `QObject* parent` without a default), or QML would quietly make a second instance.
#define VELMORO_QML_REGISTERED_SINGLETON(Type)                                                              \
public:                                                                                                      \
    static Type* create(QQmlEngine*, QJSEngine*) {                                                           \
        static_assert(!std::is_default_constructible_v<Type>, "QML would construct its own instance");     \
        Type* instance = &Type::to();                                                                        \
        QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);                                    \
        return instance;                                                                                     \
    }
