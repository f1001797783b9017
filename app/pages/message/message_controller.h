#pragma once

#include "common/apis/api_result.h"
#include "common/mixins/refreshable_mixin.h"
#include "common/mixins/token_listener.h"
#include "common/models/message.h"
#include "common/utils/registry.h"
#include "common/widgets/gadget_list_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <functional>

namespace velmoro {

// An entry of the message list.
struct MessageRow {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString time MEMBER time)
    Q_PROPERTY(QString content MEMBER content)
    Q_PROPERTY(bool hasContent MEMBER hasContent)
    Q_PROPERTY(QString endName MEMBER endName)
    Q_PROPERTY(QString endUrl MEMBER endUrl)
public:
    QString title, time, content;
    bool hasContent = false;
    QString endName, endUrl;
    bool operator==(const MessageRow&) const = default;
};

// The message tab: the system messages the service holds for the account, page by page.
class MessageController : public QObject,
                          public Registered<MessageController>,
                          public RefreshableMixin<Message>,
                          public TokenListener {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(velmoro::GadgetListModelBase* messages READ messagesModel CONSTANT)
    Q_PROPERTY(int footerState READ footerStateValue NOTIFY footerStateChanged)
public:
    static constexpr int kPageSize = 20;

    struct Effects {
        std::function<QCoro::Task<ApiResult>(int page)> fetch;
        // True when the link was handed to the browser.
        std::function<bool(QString url)> openUrl;
    };

    explicit MessageController(QObject* parent);
    // The page registers the controller when it is first built (one already registered is used).
    static MessageController* create(QQmlEngine*, QJSEngine*);
    void setEffects(Effects effects);

    void onInit();
    void onClose();

    Q_INVOKABLE void refresh();
    // From the list frame: the next page once the list end comes within the footer's reach.
    Q_INVOKABLE void onScrollChanged(double offset, double maxExtent);
    Q_INVOKABLE void onOpenUrl(const QString& url);

    GadgetListModel<MessageRow>* messagesModel() { return &m_rows; }
    int footerStateValue() const { return static_cast<int>(footer()); }

Q_SIGNALS:
    void footerStateChanged();

protected:
    void fetchData() override;
    void onItemsChanged() override;
    void onFooterChanged() override { Q_EMIT footerStateChanged(); }
    void onTokenChanged() override { refresh(); }
    void onTokenCleared() override;

private:
    QCoro::Task<> load();

    Effects m_effects;
    GadgetListModel<MessageRow> m_rows;
};

} // namespace velmoro
