#pragma once

#include "common/utils/registry.h"

#include <QObject>
#include <QStringList>

namespace velmoro {

// A user-visible log: a list of lines and a flag. Registered; nothing reads or writes it yet.
class UlogService : public QObject, public Registered<UlogService> {
    Q_OBJECT
    Q_PROPERTY(QStringList lines READ lines NOTIFY linesChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
public:
    using QObject::QObject;
    QStringList lines() const { return m_lines; }
    bool enabled() const { return m_enabled; }

Q_SIGNALS:
    void linesChanged();
    void enabledChanged();

private:
    QStringList m_lines;
    bool m_enabled = true;
};

} // namespace velmoro
