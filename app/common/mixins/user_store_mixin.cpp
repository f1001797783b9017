/*
 * Forwards a profile reload to the user store, or yields false when none is registered.
 */
#include "user_store_mixin.h"

namespace velmoro {

QCoro::Task<bool> UserStoreMixin::reloadUserInfo() {
    if (!UserStore::isRegistered()) co_return false;
    co_return co_await UserStore::to().getProfile();
}

} // namespace velmoro
