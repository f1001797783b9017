/*
 * Serves rows of plain values to QML as a list model whose role numbers follow the order of the
 * names given at construction.
 */
#include "pages/player_core/player_view_types.h"

namespace velmoro {

RecordListModel::RecordListModel(QList<QByteArray> roles, QObject* parent)
    : QAbstractListModel(parent), m_roles(std::move(roles)) {}

int RecordListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
    // Reverses roleNames(): UserRole + 3 is column 2. Roles up to UserRole itself turn negative
    // and yield nothing.
    const int column = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= count() || column < 0) return {};
    return m_rows.at(index.row()).value(column);
}

QHash<int, QByteArray> RecordListModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i) names.insert(Qt::UserRole + 1 + i, m_roles.at(i));
    return names;
}

void RecordListModel::setRows(QList<QVariantList> rows) {
    // Equal rows cause no reset, so views keep their delegates.
    if (rows == m_rows) return;
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countChanges) emit countChanged();
}

} // namespace velmoro
