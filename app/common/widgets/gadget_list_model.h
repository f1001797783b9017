#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>
#include <algorithm>

namespace velmoro {

// A list of records for a view with one role per property of the row's Q_GADGET. The roles are
// fixed by the row type, so a delegate that asks (by a required property) for a role the row
// does not have fails to load instead of showing nothing, and the code that fills the rows
// names each value by its member.
class GadgetListModelBase : public QAbstractListModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(GadgetListModel)
    QML_UNCREATABLE("made by the controllers")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(size()); }

Q_SIGNALS:
    void countChanged();

protected:
    GadgetListModelBase(const QMetaObject& row, QObject* parent);
    virtual qsizetype size() const = 0;
    virtual const void* rowAt(qsizetype i) const = 0;

private:
    const QMetaObject& m_row;
};

template <class T> class GadgetListModel final : public GadgetListModelBase {
public:
    explicit GadgetListModel(QObject* parent = nullptr)
        : GadgetListModelBase(T::staticMetaObject, parent) {}

    const QList<T>& rows() const { return m_rows; }

    // The same rows again change nothing. Rows added after the present ones (the next page of a
    // list) are inserted and rows cut from the end removed, so the view keeps its delegates and
    // its scroll position; any other change replaces the list (the view builds its delegates
    // again and starts at the top).
    void setRows(QList<T> rows) {
        if (rows == m_rows) return;
        const qsizetype before = m_rows.size();
        const qsizetype after = rows.size();
        const qsizetype common = std::min(before, after);
        if (common > 0 && std::equal(m_rows.cbegin(), m_rows.cbegin() + common, rows.cbegin())) {
            if (after > before) {
                beginInsertRows({}, static_cast<int>(before), static_cast<int>(after - 1));
                m_rows = std::move(rows);
                endInsertRows();
            } else {
                beginRemoveRows({}, static_cast<int>(after), static_cast<int>(before - 1));
                m_rows = std::move(rows);
                endRemoveRows();
            }
        } else {
            beginResetModel();
            m_rows = std::move(rows);
            endResetModel();
        }
        if (before != after) Q_EMIT countChanged();
    }

private:
    qsizetype size() const override { return m_rows.size(); }
    const void* rowAt(qsizetype i) const override { return &m_rows.at(i); }

    QList<T> m_rows;
};

} // namespace velmoro
