#pragma once

#include <QObject>
#include <QPointer>

namespace velmoro {

// The session an answer belongs to. Take one when a call starts (once per call: retries read
// the token again, the call still belongs to the session it started in) and ask `current()`
// when its answer arrives, before the answer touches a store, a list, the local history or
// anything saved. An answer whose session ended meanwhile (signed out, another token) is
// dropped: it would show or save one person's data in the next person's session.
//
//     const SessionTicket ticket;
//     const ApiResult result = co_await request;
//     if (!self || !ticket.current()) co_return;
//
// With no session store registered (unit tests of a single store) every ticket stays current.
class SessionTicket {
public:
    // The session now.
    SessionTicket();

    // No sign-out and no other token since the ticket was taken.
    bool current() const;

private:
    QPointer<QObject> m_store;
    bool m_hadStore = false;
    quint64 m_generation = 0;
};

} // namespace velmoro
