/*
 * Ties a ticket to the user store and its session generation when taken; current() fails once that
 * store is destroyed or its generation moves on, as at sign-out.
 */
#include "common/stores/session_ticket.h"

#include "common/stores/user_store.h"

namespace velmoro {

SessionTicket::SessionTicket() {
    if (UserStore* users = Registry::find<UserStore>()) {
        m_store = users;
        m_hadStore = true;
        m_generation = users->sessionGeneration();
    }
}

bool SessionTicket::current() const {
    if (!m_hadStore) return true;
    // The store going ends every session it held.
    const auto* users = qobject_cast<const UserStore*>(m_store.data());
    return users && users->sessionGeneration() == m_generation;
}

} // namespace velmoro
