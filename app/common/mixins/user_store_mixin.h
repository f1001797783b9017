/*
 * Gives controllers guarded access to the user store: each call first checks that it is registered
 * and otherwise returns a neutral answer.
 */
#pragma once

#include "common/stores/user_store.h"

namespace velmoro {

// Read access to the session for controllers.
class UserStoreMixin {
protected:
    static User userInfo() { return UserStore::isRegistered() ? UserStore::to().userInfo() : User{}; }
    static std::optional<QString> displayUsername() {
        return UserStore::isRegistered() ? UserStore::to().displayUsername() : std::nullopt;
    }
    // Without a store this is true while isUser() is false, so a missing store looks like a
    // session still loading.
    static bool isUserLoading() { return !UserStore::isRegistered() || UserStore::to().isUserLoading(); }
    static bool isUser() { return UserStore::isRegistered() && UserStore::to().isUser(); }
    static QCoro::Task<bool> reloadUserInfo();
};

} // namespace velmoro
