/*
 * Follows the user store's token and turns its changes into two reactions, by comparing each new
 * token with the remembered one. Without a registered store at start, nothing is subscribed.
 */
#include "token_listener.h"

#include "common/stores/user_store.h"

namespace velmoro {

TokenListener::~TokenListener() { stopTokenListener(); }

void TokenListener::startTokenListener(QObject* context) {
    // A second start replaces the first subscription; otherwise one change would be handled twice.
    stopTokenListener();
    if (!UserStore::isRegistered()) return;
    m_rememberedToken = UserStore::to().token();
    m_connection = QObject::connect(&UserStore::to(), &UserStore::tokenChanged, context,
                                    [this](const QString& token) { tokenValue(token); });
}

void TokenListener::stopTokenListener() {
    if (m_connection) QObject::disconnect(m_connection);
    m_connection = {};
}

void TokenListener::tokenValue(const QString& token) {
    // Remembered before reacting, so a reaction that changes the token again is compared with the
    // new one. "a" to "" clears; "" to "b" and "a" to "b" change; "a" to "a" does neither.
    const QString previous = m_rememberedToken;
    m_rememberedToken = token;
    if (!previous.isEmpty() && token.isEmpty()) {
        onTokenCleared();
    } else if (!token.isEmpty() && token != previous) {
        onTokenChanged();
    }
}

} // namespace velmoro
