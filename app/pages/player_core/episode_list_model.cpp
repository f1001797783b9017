/*
 * Serves the play list to the views as rows with four roles and marks the row whose id is the
 * current one. setEntries replaces the rows through a model reset, while setCurrentId keeps them
 * and notifies the rows found for the old and the new id. The current flag is worked out at each
 * read, so no row stores it.
 */
#include "pages/player_core/episode_list_model.h"

namespace velmoro {

int EpisodeListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant EpisodeListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const Entry& e = m_entries.at(index.row());
    switch (role) {
    case NameRole: return e.name;
    case EpisodeIdRole: return e.id;
    case CurrentRole: return e.id == m_currentId;
    case PreviewRole: return e.preview;
    default: return {};
    }
}

QHash<int, QByteArray> EpisodeListModel::roleNames() const {
    return {{NameRole, "name"}, {EpisodeIdRole, "episodeId"}, {CurrentRole, "current"}, {PreviewRole, "preview"}};
}

QString EpisodeListModel::nameAt(int row) const {
    return row >= 0 && row < count() ? m_entries.at(row).name : QString();
}

void EpisodeListModel::setEntries(QList<Entry> entries) {
    if (entries == m_entries) return;
    const bool countChanges = entries.size() != m_entries.size();
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
    // The rows are in place before this goes up, so a slot on revisionChanged reads the new names
    // through nameAt.
    ++m_revision;
    emit revisionChanged();
    if (countChanges) emit countChanged();
}

void EpisodeListModel::setCurrentId(qint64 id) {
    if (id == m_currentId) return;
    // -1 when the id has no row; the loop below skips it.
    const int before = rowOf(m_currentId);
    m_currentId = id;
    const int after = rowOf(id);
    for (const int row : {before, after})
        if (row >= 0) emit dataChanged(index(row), index(row), {CurrentRole});
}

int EpisodeListModel::rowOf(qint64 id) const {
    for (int i = 0; i < count(); ++i)
        if (m_entries.at(i).id == id) return i;
    return -1;
}

} // namespace velmoro
