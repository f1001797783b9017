#pragma once

#include "common/apis/api_result.h"
#include "common/mixins/scroll_load_more_mixin.h"
#include "common/mixins/token_listener.h"
#include "common/mixins/user_store_mixin.h"
#include "common/models/invite.h"
#include "common/utils/registry.h"
#include "common/widgets/gadget_list_model.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QSizeF>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>
#include <functional>

namespace velmoro {

// An entry of the invitation records.
struct InviteRecordRow {
    Q_GADGET
    Q_PROPERTY(bool success MEMBER success)
    Q_PROPERTY(QString code MEMBER code)
    Q_PROPERTY(QString time MEMBER time)
    Q_PROPERTY(int totalInvited MEMBER totalInvited)
    Q_PROPERTY(QString rewardText MEMBER rewardText)
public:
    bool success = false;
    QString code, time;
    int totalInvited = 0;
    QString rewardText;
    bool operator==(const InviteRecordRow&) const = default;
};

// The invite page: counters, the records, binding a friend's code, the rules; and the poster
// dialog's saving.
class InviteController : public QObject,
                         public Registered<InviteController>,
                         public ScrollLoadMoreMixin<InviteRecord>,
                         public TokenListener,
                         public UserStoreMixin {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    VELMORO_QML_REGISTERED_SINGLETON(InviteController)
    Q_PROPERTY(velmoro::GadgetListModelBase* records READ recordsModel CONSTANT)
    Q_PROPERTY(int footerState READ footerStateValue NOTIFY footerStateChanged)
    Q_PROPERTY(int total READ totalValue NOTIFY footerStateChanged)
    Q_PROPERTY(bool isBinding READ isBinding NOTIFY isBindingChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(int invitedTotal READ invitedTotal NOTIFY infoChanged)
    Q_PROPERTY(int remainToNextReward READ remainToNextReward NOTIFY infoChanged)
    Q_PROPERTY(bool forceBindPhone READ forceBindPhone NOTIFY infoChanged)
    Q_PROPERTY(QString ruleContent READ ruleContent NOTIFY infoChanged)
    Q_PROPERTY(QString bgImage READ bgImage NOTIFY infoChanged)
public:
    static constexpr int kPageSize = 10;

    struct Effects {
        std::function<bool()> isUser;
        std::function<void()> openLogin;
        std::function<QCoro::Task<>()> reloadUserInfo;
        std::function<QCoro::Task<bool>()> fetchInviteInfo;
        std::function<std::optional<InviteInfo>()> info;
        std::function<QCoro::Task<ApiResult>(int page, int pageSize)> fetchRecords;
        std::function<QCoro::Task<ApiResult>(QString code)> bind;
        std::function<void(QString)> successToast;
        std::function<void(QString)> errorToast;
    };

    explicit InviteController(QObject* parent);
    void setEffects(Effects effects);

    void onInit();
    void onClose();
    // Each selection of the invite page.
    QCoro::Task<> init();

    // "绑定好友": the sign-in first when the service asks for a phone account.
    Q_INVOKABLE void onBindTap();
    QCoro::Task<> bindParentCode();
    // False (after opening the sign-in) for anyone but a phone user.
    Q_INVOKABLE bool requireAuthCheck();
    // The layer over the code field when binding needs a phone account.
    Q_INVOKABLE void onCodeFieldTap();
    Q_INVOKABLE void requestInviteCodeFocus() { Q_EMIT focusRequested(); }
    Q_INVOKABLE void setupRecordScrollListener();
    Q_INVOKABLE void teardownRecordScrollListener() { teardownScrollLoadMore(); }
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void onScrollChanged(double offset, double maxExtent) {
        ScrollLoadMoreMixin<InviteRecord>::onScrollChanged(offset, maxExtent);
    }

    // The poster with its QR code in the box the dialog shows it in.
    static QImage composePoster(const QImage& poster, QSize box, const QString& shareUrl, const QString& code);
    // "保存图片": the poster as the dialog shows it, written as PNG; false when it was not.
    Q_INVOKABLE bool savePoster(const QImage& poster, QSizeF box, const QUrl& file);
    // Where the save dialog starts: the pictures folder, else home.
    Q_INVOKABLE static QUrl picturesFolder();
    Q_INVOKABLE static QString suggestedPosterName(const QString& code) { return QStringLiteral("qrcode_") + code + QStringLiteral(".png"); }
    Q_INVOKABLE static QSizeF posterDialogSize(qreal imageWidth, qreal imageHeight, qreal devicePixelRatio,
                                               qreal windowWidth, qreal windowHeight);

    GadgetListModel<InviteRecordRow>* recordsModel() { return &m_rows; }
    int footerStateValue() const { return static_cast<int>(footer()); }
    int totalValue() const { return m_total; }
    bool isBinding() const { return m_isBinding; }
    QString code() const { return m_code; }
    void setCode(const QString& code);
    int invitedTotal() const;
    int remainToNextReward() const;
    bool forceBindPhone() const;
    QString ruleContent() const;
    QString bgImage() const;

    static QString rewardText(const InviteRecord& record);
    // The rules' HTML as the label may show it: no pictures (they would be fetched from
    // anywhere), no scripts, styles, frames or objects.
    static QString safeRuleHtml(const QString& html);
    Q_INVOKABLE static bool openLink(const QString& url);
    // The account page's copy icons and the poster dialog's "复制链接".
    Q_INVOKABLE void copyCode();
    Q_INVOKABLE void copyShareText();
    // The poster dialog opens for a phone user; anyone else gets the sign-in (false).
    Q_INVOKABLE bool showQrAlert() { return requireAuthCheck(); }

Q_SIGNALS:
    void footerStateChanged();
    void isBindingChanged();
    void codeChanged();
    void infoChanged();
    void focusRequested();

protected:
    void fetchData() override;
    void onItemsChanged() override;
    void onFooterChanged() override { Q_EMIT footerStateChanged(); }
    int total() const override { return m_total; }
    void onTokenChanged() override { refresh(); }
    void onTokenCleared() override;

private:
    QCoro::Task<> load();
    void setBinding(bool binding);

    Effects m_effects;
    GadgetListModel<InviteRecordRow> m_rows;
    int m_total = 0;
    bool m_isBinding = false;
    QString m_code;
};

} // namespace velmoro
