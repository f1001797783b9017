#pragma once

#include <QMetaObject>
#include <QString>

class QObject;

namespace velmoro {

// For controllers that follow the session: call startTokenListener in onInit and
// stopTokenListener in onClose; override the two reactions.
class TokenListener {
public:
    virtual ~TokenListener();

protected:
    // `context` is the controller itself: the subscription dies with it.
    void startTokenListener(QObject* context);
    void stopTokenListener();

    virtual void onTokenChanged() {}
    virtual void onTokenCleared() {}

private:
    void tokenValue(const QString& token);

    QString m_rememberedToken;
    QMetaObject::Connection m_connection;
};

} // namespace velmoro
