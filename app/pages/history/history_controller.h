#pragma once

#include "common/mixins/refreshable_mixin.h"
#include "common/mixins/token_listener.h"
#include "common/models/history.h"
#include "common/utils/registry.h"
#include "common/widgets/gadget_list_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <functional>

namespace velmoro {

// A tile of the watch-history grid.
struct HistoryRow {
    Q_GADGET
    Q_PROPERTY(QString vodName MEMBER vodName)
    Q_PROPERTY(QString vodPic MEMBER vodPic)
    Q_PROPERTY(QString episode MEMBER episode)
    Q_PROPERTY(QString nowTime MEMBER nowTime)
    Q_PROPERTY(QString newContinue MEMBER newContinue)
public:
    QString vodName, vodPic, episode, nowTime, newContinue;
    bool operator==(const HistoryRow&) const = default;
};

// The watch-history tab: the 20 most recent remote records (merged into the local history
// on the way), continuing one and deleting one.
class HistoryController : public QObject,
                          public Registered<HistoryController>,
                          public RefreshableMixin<History>,
                          public TokenListener {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(velmoro::GadgetListModelBase* histories READ historiesModel CONSTANT)
public:
    static constexpr int kRecentCount = 20;
    static constexpr int kTileWidth = 166; // tile and gap
    static constexpr int kTileHeight = 352;

    struct Effects {
        std::function<QCoro::Task<QList<History>>(int limit)> syncFromRemote;
        // Fails (throws) with the service's message when the deletion is refused.
        std::function<QCoro::Task<>(QString id, QString vodId)> deleteHistory;
        std::function<void(QVariantMap args)> openVideo;
        std::function<void()> showSpinner;
        std::function<void()> hideSpinner;
        std::function<void(QString)> successToast;
        std::function<void(QString)> errorToast;
    };

    explicit HistoryController(QObject* parent);
    // The page registers the controller when it is first built (one already registered is used).
    static HistoryController* create(QQmlEngine*, QJSEngine*);
    void setEffects(Effects effects);

    void onInit();
    void onClose();
    // The grid's columns for the width inside the side margins.
    Q_INVOKABLE static int columns(qreal availableWidth);

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void onSelectHistory(int index);
    Q_INVOKABLE void deleteAt(int index);
    QCoro::Task<> onDeleteHistory(History record);

    GadgetListModel<HistoryRow>* historiesModel() { return &m_rows; }

protected:
    void fetchData() override;
    void onItemsChanged() override;
    void onTokenChanged() override;
    void onTokenCleared() override;

private:
    QCoro::Task<> load();
    void removeId(const std::optional<QString>& id);

    Effects m_effects;
    GadgetListModel<HistoryRow> m_rows;
};

} // namespace velmoro
