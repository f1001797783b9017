/*
 * Answers a view's questions about a list of records through the row type's meta-object:
 * roleNames() numbers the properties and data() turns a number back into a property.
 */
#include "common/widgets/gadget_list_model.h"

#include <QMetaProperty>

namespace velmoro {

GadgetListModelBase::GadgetListModelBase(const QMetaObject& row, QObject* parent)
    : QAbstractListModel(parent), m_row(row) {}

int GadgetListModelBase::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant GadgetListModelBase::data(const QModelIndex& index, int role) const {
    // Undoes the numbering of roleNames(): Qt::UserRole + 1 is the first property the row type
    // itself declares, as the offset skips inherited ones.
    const int property = role - Qt::UserRole - 1 + m_row.propertyOffset();
    if (!index.isValid() || index.row() >= size() || property < m_row.propertyOffset() ||
        property >= m_row.propertyCount())
        return {};
    return m_row.property(property).readOnGadget(rowAt(index.row()));
}

QHash<int, QByteArray> GadgetListModelBase::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = m_row.propertyOffset(); i < m_row.propertyCount(); ++i)
        names.insert(Qt::UserRole + 1 + i - m_row.propertyOffset(), m_row.property(i).name());
    return names;
}

} // namespace velmoro
