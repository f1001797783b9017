/*
 * Gives QML a singleton with a tab index, tab labels and a row model of collected titles. The
 * invokable methods take plain indices, check their range and pass a typed value to onSelectTab,
 * onPlayCollect or onRemoveCollect. The data source and the actions are replaceable functions.
 */
#pragma once

#include "common/models/collection.h"
#include "common/utils/registry.h"
#include "common/widgets/gadget_list_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <functional>

namespace velmoro {

// A card of the collection list.
struct CollectionRow {
    Q_GADGET
    Q_PROPERTY(QString vodName MEMBER vodName)
    Q_PROPERTY(QString vodPic MEMBER vodPic)
    Q_PROPERTY(QString newContinue MEMBER newContinue)
public:
    QString vodName, vodPic, newContinue;
    bool operator==(const CollectionRow&) const = default;
};

// The collections tab: five kinds, the list of the chosen one, playing and removing.
class CollectionController : public QObject, public Registered<CollectionController> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int currentTab READ currentTabIndex NOTIFY currentTabChanged)
    Q_PROPERTY(QStringList tabKeys READ tabKeys CONSTANT)
    Q_PROPERTY(velmoro::GadgetListModelBase* collections READ collectionsModel CONSTANT)
public:
    // An empty member asks setEffects for the default. The constructor already runs setEffects, so
    // the functions in m_effects can be called without a check.
    struct Effects {
        std::function<QList<CollectionList>(CollectType)> list;
        std::function<void(QVariantMap args)> openVideo;
        std::function<QCoro::Task<bool>(std::optional<QString> type, qint64 vodId)> remove;
    };

    explicit CollectionController(QObject* parent);
    // The tab registers its controller when first built.
    static CollectionController* create(QQmlEngine*, QJSEngine*);
    void setEffects(Effects effects);

    static QStringList tabKeys();
    CollectType currentTab() const { return m_currentTab; }
    // This is the position in CollectTypes::all(), the same order tabKeys and selectTab use, and
    // not the enum's value.
    int currentTabIndex() const { return static_cast<int>(CollectTypes::all().indexOf(m_currentTab)); }
    // Reads the source afresh on each call; m_shown is the snapshot that belongs to the visible
    // rows.
    QList<CollectionList> currentCollectList() const { return m_effects.list(m_currentTab); }
    GadgetListModel<CollectionRow>* collectionsModel() { return &m_rows; }

    Q_INVOKABLE void selectTab(int index);
    void onSelectTab(CollectType type);
    Q_INVOKABLE void playAt(int index);
    Q_INVOKABLE void removeAt(int index);
    void onPlayCollect(const CollectionList& record);
    // The record is taken by value because the coroutine can outlast the caller's object.
    QCoro::Task<> onRemoveCollect(CollectionList record);
    // The store's lists changed.
    Q_INVOKABLE void refreshRows();

Q_SIGNALS:
    void currentTabChanged();

private:
    Effects m_effects;
    CollectType m_currentTab = CollectType::movie;
    // Row i of m_rows shows m_shown[i]; replace the two together, or a click acts on the wrong
    // record.
    QList<CollectionList> m_shown;
    GadgetListModel<CollectionRow> m_rows;
};

} // namespace velmoro
