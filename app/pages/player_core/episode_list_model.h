#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace velmoro {

// The episodes of the open video as the views show them (the preview clip first, when there is
// one). A change of the current episode changes two rows; only a new list resets the model.
class EpisodeListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the player controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Goes up with every new list: views that ask for names by index re-read them.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, EpisodeIdRole, CurrentRole, PreviewRole };

    struct Entry {
        QString name;
        qint64 id = 0;
        bool preview = false;
        bool operator==(const Entry&) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_entries.size()); }
    int revision() const { return m_revision; }
    Q_INVOKABLE QString nameAt(int row) const;

    // The same entries again (a detail or resources arrived) change nothing.
    void setEntries(QList<Entry> entries);
    void setCurrentId(qint64 id);

Q_SIGNALS:
    void countChanged();
    void revisionChanged();

private:
    int rowOf(qint64 id) const;

    QList<Entry> m_entries;
    qint64 m_currentId = 0;
    int m_revision = 0;
};

} // namespace velmoro
