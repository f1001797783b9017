/*
 * Backs the invite page: it reads invitation info, pages through the records, binds a friend's
 * code and draws the poster image. Calls to the account, the network, the toasts and the sign-in
 * go through m_effects, which setEffects fills with defaults. Record pages run from fetchData to
 * load, which hands them to the scroll mixin; onItemsChanged then rebuilds m_rows for QML. Info is
 * not kept here: the getters ask m_effects.info() on each read, so infoChanged has to be emitted
 * for QML to see new values. Coroutines hold a QPointer to the controller and recheck it after a
 * suspension before touching members.
 */
#include "pages/invite/invite_controller.h"

#include "common/apis/api.h"
#include "common/services/translation_service.h"
#include "common/stores/invite_store.h"
#include "common/stores/session_ticket.h"
#include "common/utils/qr_code.h"
#include "common/widgets/ad_alert_controller.h"
#include "common/widgets/loading.h"
#include "crash_guard.h"
#include "pages/auth/auth_controller.h"
#include "platform/clipboard.h"
#include "platform/url_launcher.h"

#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QDir>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcInviteController, "InviteController")
}

InviteController::InviteController(QObject* parent)
    : QObject(parent) {
    // An empty Effects installs every default, so the calls through m_effects need no check for an
    // unset function.
    setEffects({});
    initRefresh(kPageSize);
    // The store is looked up once, here. One registered later is not connected, and infoChanged
    // then comes only from init().
    if (InviteStore* store = Registry::find<InviteStore>())
        connect(store, &InviteStore::inviteInfoChanged, this, &InviteController::infoChanged);
}

// Replaces the whole set, not just the members given: a member left unset goes back to its default
// even if an earlier call had replaced it.
void InviteController::setEffects(Effects e) {
    if (!e.isUser) e.isUser = [] { return UserStoreMixin::isUser(); };
    if (!e.openLogin) e.openLogin = [] { AuthController::show(); };
    if (!e.reloadUserInfo) e.reloadUserInfo = []() -> QCoro::Task<> { co_await UserStoreMixin::reloadUserInfo(); };
    // Without a registered store the fetch reports false instead of failing.
    if (!e.fetchInviteInfo) e.fetchInviteInfo = []() -> QCoro::Task<bool> {
        if (InviteStore* store = Registry::find<InviteStore>()) co_return co_await store->fetchInviteInfo();
        co_return false;
    };
    if (!e.info) e.info = []() -> std::optional<InviteInfo> {
        if (const InviteStore* store = Registry::find<InviteStore>()) return store->inviteInfo();
        return std::nullopt;
    };
    if (!e.fetchRecords) e.fetchRecords = [](int page, int pageSize) { return Api::inviteRecord(page, pageSize); };
    if (!e.bind) e.bind = [](QString code) { return Api::bindParentCode(std::move(code)); };
    if (!e.successToast) e.successToast = [](QString text) { Loading::success(text); };
    if (!e.errorToast) e.errorToast = [](QString text) { Loading::error(text); };
    m_effects = std::move(e);
}

// Pairs with onClose: the token callbacks, which refresh or empty the records, arrive between the
// two.
void InviteController::onInit() { startTokenListener(this); }

void InviteController::onClose() { stopTokenListener(); }

QCoro::Task<> InviteController::init() {
    const QPointer<InviteController> self(this);
    // A copy in the coroutine frame, so both requests can still be made if the controller is
    // destroyed during the first one.
    const Effects effects = m_effects;
    QCoro::Task<> user = effects.reloadUserInfo();
    co_await std::move(user);
    QCoro::Task<bool> info = effects.fetchInviteInfo();
    co_await std::move(info);
    // Emitted whatever the fetch returned, since its result is not looked at; the getters then
    // reread whatever info there is.
    if (self) Q_EMIT self->infoChanged();
}

int InviteController::invitedTotal() const {
    const std::optional<InviteInfo> info = m_effects.info();
    return info ? info->invitedTotal : 0;
}
int InviteController::remainToNextReward() const {
    const std::optional<InviteInfo> info = m_effects.info();
    return info ? info->remainToNextReward : 0;
}
// False while there is no info yet, so onBindTap then goes on without asking for the sign-in.
bool InviteController::forceBindPhone() const {
    const std::optional<InviteInfo> info = m_effects.info();
    return info && info->forceBindPhone;
}
QString InviteController::ruleContent() const {
    const std::optional<InviteInfo> info = m_effects.info();
    return info ? safeRuleHtml(info->ruleContent) : QString();
}

QString InviteController::safeRuleHtml(const QString& html) {
    // Takes an element together with its content. The back reference makes the closing tag match
    // the opening one, the lazy match stops at the first such closing tag so that text between two
    // scripts survives, and the dot option lets an element span lines.
    static const QRegularExpression blocks(
        QStringLiteral("<(script|style|iframe|object|embed|video|audio)\\b[^>]*>.*?</\\1\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Takes single tags, opening or closing, and leaves the text around them.
    static const QRegularExpression singles(
        QStringLiteral("<\\s*/?\\s*(img|image|link|meta|script|style|iframe|object|embed|source|base)\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = html;
    // Whole elements go first. The other way round, the script and style tags would already be
    // gone and their content would stay behind as visible text.
    out.remove(blocks);
    out.remove(singles);
    return out;
}

bool InviteController::openLink(const QString& url) { return UrlLauncher::openHttp(url); }

void InviteController::copyCode() {
    const std::optional<InviteInfo> info = m_effects.info();
    // With no info or an empty code the clipboard keeps what it had and no toast appears.
    if (!info || info->inviteCode.isEmpty()) return;
    Clipboard::setText(info->inviteCode);
    m_effects.successToast(trText(QStringLiteral("邀请码已复制")));
}

void InviteController::copyShareText() {
    const std::optional<InviteInfo> info = m_effects.info();
    if (!info || info->shareUrl.isEmpty()) return;
    Clipboard::setText(inviteShareText(info->inviteCode, info->shareUrl));
    m_effects.successToast(trText(QStringLiteral("分享链接已复制")));
}
QString InviteController::bgImage() const {
    const std::optional<InviteInfo> info = m_effects.info();
    return info ? info->inviteBgImage : QString();
}

void InviteController::setCode(const QString& code) {
    // Setting the same text again emits nothing, so a field bound both ways does not echo its own
    // change.
    if (code == m_code) return;
    m_code = code;
    Q_EMIT codeChanged();
}

void InviteController::setBinding(bool binding) {
    if (binding == m_isBinding) return;
    m_isBinding = binding;
    Q_EMIT isBindingChanged();
}

// Does not wait for the sign-in: it returns false as soon as the login is opened, and the caller's
// action is dropped rather than resumed afterwards.
bool InviteController::requireAuthCheck() {
    if (m_effects.isUser()) return true;
    m_effects.openLogin();
    return false;
}

void InviteController::onCodeFieldTap() {
    if (requireAuthCheck()) requestInviteCodeFocus();
}

void InviteController::onBindTap() {
    // A tap during a running binding is ignored; the flag stays up until the reloads after a
    // success have ended too.
    if (m_isBinding) return;
    if (forceBindPhone() && !requireAuthCheck()) return;
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->bindParentCode();
    });
}

// Sends the trimmed code, then on success clears the field and reloads info, user and records in
// that order. An empty code returns before the busy flag is raised; after that, each path on which
// the controller still exists lowers it again.
QCoro::Task<> InviteController::bindParentCode() {
    const QPointer<InviteController> self(this);
    const Effects effects = m_effects;
    const QString code = m_code.trimmed();
    if (code.isEmpty()) {
        effects.errorToast(trText(QStringLiteral("请输入好友邀请码")));
        co_return;
    }
    setBinding(true);
    QCoro::Task<ApiResult> binding = effects.bind(code);
    const ApiResult result = co_await std::move(binding);
    // The controller may have been destroyed during the wait, so members are off limits until this
    // check has passed; the same holds after each later wait.
    if (!self) co_return;
    if (!result.ok()) {
        // The service's own message wins; the general text stands in when it is empty.
        effects.errorToast(result.msg.isEmpty() ? trText(QStringLiteral("绑定失败")) : result.msg);
        setBinding(false);
        co_return;
    }
    effects.successToast(trText(QStringLiteral("绑定成功")));
    setCode(QString());
    QCoro::Task<bool> info = effects.fetchInviteInfo();
    co_await std::move(info);
    if (!self) co_return;
    QCoro::Task<> user = effects.reloadUserInfo();
    co_await std::move(user);
    if (!self) co_return;
    co_await onRefresh();
    if (!self) co_return;
    // Lowered last, so the page shows the binding as busy until the reloaded data has been asked
    // for.
    setBinding(false);
}

void InviteController::setupRecordScrollListener() {
    setupScrollLoadMore();
    refresh();
}

void InviteController::refresh() {
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (!self) co_return;
        // The scroll state is reset before the first page is requested, so the new list does not
        // start with the old one's.
        self->resetScrollLoadMore();
        co_await self->onRefresh();
    });
}

void InviteController::fetchData() {
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->load();
    });
}

QCoro::Task<> InviteController::load() {
    const QPointer<InviteController> self(this);
    const Effects effects = m_effects;
    if (!effects.isUser()) {
        // Without a phone user no request is sent; the load still has to be ended, here with an
        // empty page.
        endLoadWithScrollCheck({});
        co_return;
    }
    // Records of a session that ended meanwhile are dropped (the token change emptied the
    // list or asked again).
    const SessionTicket ticket;
    QCoro::Task<ApiResult> request = effects.fetchRecords(page(), pageSize());
    const ApiResult result = co_await std::move(request);
    if (!self || !ticket.current()) co_return;
    if (!result.ok()) {
        failLoadWithScrollCheck(); // the page counter stays on the last page delivered
        co_return;
    }
    const InviteRecordPagination records = InviteRecordPagination::fromJson(result.dataJson());
    // Set before the page is handed over, because the mixin reads the count through total() and
    // would otherwise see the previous one.
    m_total = records.total;
    endLoadWithScrollCheck(records.list);
}

// A non-empty description from the service comes first, then the days: no description and 3 days
// give the ad-free text with 3 in place of @num. With 0 days the result is empty.
QString InviteController::rewardText(const InviteRecord& r) {
    if (r.rewardDesc && !r.rewardDesc->isEmpty()) return *r.rewardDesc;
    if (r.rewardDays >= 1) return trText(QStringLiteral("免广告延长@num天"), {{QStringLiteral("num"), r.rewardDays}});
    return {};
}

// Rebuilds all rows from items() rather than appending; a record without an invite code gets an
// empty string.
void InviteController::onItemsChanged() {
    QList<InviteRecordRow> rows;
    for (const InviteRecord& r : items())
        rows << InviteRecordRow{.success = r.type == InviteRecordType::inviteSuccess,
                                .code = r.inviteCode.value_or(QString()),
                                .time = r.createdAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                .totalInvited = r.totalInvited,
                                .rewardText = rewardText(r)};
    m_rows.setRows(std::move(rows));
}

void InviteController::onTokenCleared() {
    // Zeroed before the empty page is delivered, so total() no longer reports the ended session's
    // count.
    m_total = 0;
    initRefresh(kPageSize);
    endLoad({});
}

QSizeF InviteController::posterDialogSize(qreal imageWidth, qreal imageHeight, qreal devicePixelRatio, qreal windowWidth,
                                          qreal windowHeight) {
    // An image without a size yet, with width or height 0, gets the initial box. Either way 70 is
    // added to the height: a box of 300 by 400 gives 300 by 470.
    const QSizeF box = imageWidth > 0 && imageHeight > 0
        ? AdAlertController::fittedSize(imageWidth, imageHeight, devicePixelRatio, windowWidth, windowHeight)
        : AdAlertController::initialSize(windowWidth, windowHeight);
    return {box.width(), box.height() + 70};
}

QImage InviteController::composePoster(const QImage& poster, QSize box, const QString& shareUrl, const QString& code) {
    QImage out(box, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; the fill also keeps the margins beside a contained
    // poster transparent in the PNG.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!poster.isNull()) {
        // Contained: the whole poster, centred.
        const QSize fitted = poster.size().scaled(box, Qt::KeepAspectRatio);
        // A 1000 by 1000 poster in a 400 by 600 box scales to 400 by 400 and lands at 0, 100.
        const QRect target(QPoint((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2), fitted);
        painter.drawImage(target, poster);
    }
    const QString label = code;
    const QFont font(QStringLiteral("Noto Sans CJK SC"), 12);
    // Includes the gap of 4 under the QR code. Without a code it is 0, and the QR code alone is
    // positioned.
    const int labelHeight = label.isEmpty() ? 0 : QFontMetrics(font).height() + 4;
    constexpr int kQr = 116;
    const QSize group(kQr, kQr + labelHeight);
    // At 0.62 across and -0.02 down of the room left around it (-1 is one edge, 1 the other).
    const int x = static_cast<int>((0.62 + 1) / 2 * (box.width() - group.width()));
    // In a 400 by 600 box without a label the free room is 284 by 484, so x is 0.81 of 284, cut to
    // 230, and y is 0.49 of 484, cut to 237.
    const int y = static_cast<int>((-0.02 + 1) / 2 * (box.height() - group.height()));
    const QImage qr = QrCode::render(shareUrl, kQr);
    if (!qr.isNull()) {
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(x, y, kQr, kQr), 8, 8);
        // The rounded clip must be undone before the label is drawn, as the label lies outside it
        // and would be cut away.
        painter.save();
        painter.setClipPath(rounded);
        painter.drawImage(QPoint(x, y), qr);
        painter.restore();
    }
    if (!label.isEmpty()) {
        painter.setFont(font);
        painter.setPen(Qt::white);
        // Reaches 20 past the QR code on both sides, so a code wider than the square still has
        // room and stays centred under it.
        painter.drawText(QRect(x - 20, y + kQr + 4, kQr + 40, labelHeight), Qt::AlignHCenter | Qt::AlignTop, label);
    }
    return out;
}

QUrl InviteController::picturesFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The empty test is needed because QDir takes an empty path as the current directory, which
    // would pass the existence check.
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    return QUrl::fromLocalFile(folder);
}

bool InviteController::savePoster(const QImage& poster, QSizeF box, const QUrl& file) {
    // A URL that is not a file URL is taken as a plain path in its text form.
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    const std::optional<InviteInfo> info = m_effects.info();
    const QImage image = composePoster(poster, box.toSize(), info ? info->shareUrl : QString(), info ? info->inviteCode : QString());
    // An empty path or a box without area counts as a failed save and gets the same error toast as
    // a write that fails.
    const bool saved = !path.isEmpty() && !image.isNull() && image.save(path, "PNG");
    if (saved) m_effects.successToast(trText(QStringLiteral("分享码保存成功")));
    else {
        qCWarning(lcInviteController) << "poster not saved to" << path;
        m_effects.errorToast(trText(QStringLiteral("分享码保存失败")));
    }
    return saved;
}

} // namespace velmoro
