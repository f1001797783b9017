#include "pages/discover/discover_controller.h"

#include "common/apis/api.h"
#include "common/models/vod_json.h"
#include "crash_guard.h"
#include "pages/root/root_controller.h"

#include <QLoggingCategory>
#include <QPointer>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcDiscover, "DiscoverController")

// Every card gets its place on the board (the hover state's key) and its style.
QVariantList sectionsView(const QList<DiscoverSection>& sections, int firstIndex, bool rankStyle) {
    QVariantList out;
    for (qsizetype m = 0; m < sections.size(); ++m) {
        const DiscoverSection& s = sections[m];
        QVariantList items;
        for (const DiscoverItem& item : s.list) {
            // Three poster slots; a missing entry or an empty address leaves its slot empty.
            QStringList posters;
            for (qsizetype i = 0; i < 3; ++i) posters << (i < item.ranks.size() ? item.ranks[i].vodPic : QString());
            QVariantList ranks;
            for (const DiscoverRank& r : item.ranks)
                ranks << QVariantMap{{QStringLiteral("vodId"), r.vodId},
                                     {QStringLiteral("tId"), r.tId},
                                     {QStringLiteral("vodName"), r.vodName},
                                     {QStringLiteral("vodPic"), r.vodPic}};
            items << QVariantMap{{QStringLiteral("cateId"), item.cateId},
                                 {QStringLiteral("name"), item.name},
                                 {QStringLiteral("backgroundUrl"), item.backgroundUrl.isEmpty()
                                                                       ? QString::fromLatin1(DiscoverController::kDefaultCover)
                                                                       : item.backgroundUrl},
                                 {QStringLiteral("ranks"), ranks},
                                 {QStringLiteral("posters"), posters},
                                 {QStringLiteral("cardIndex"), firstIndex + int(m) * 1000 + int(items.size())},
                                 {QStringLiteral("rankStyle"), rankStyle}};
        }
        out << QVariantMap{{QStringLiteral("name"), s.name}, {QStringLiteral("items"), items}};
    }
    return out;
}
} // namespace

DiscoverController::DiscoverController(QObject* parent)
    : QObject(parent)
    , m_request([] { return Api::discoverGetIndex(); }) {
    QJSEngine::setObjectOwnership(&m_hover, QJSEngine::CppOwnership);
}

DiscoverController* DiscoverController::create(QQmlEngine*, QJSEngine*) {
    static_assert(!std::is_default_constructible_v<DiscoverController>, "QML would construct its own instance");
    if (!isRegistered()) Registry::put(std::make_unique<DiscoverController>(nullptr));
    DiscoverController* instance = &to();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void DiscoverController::onReady() {
    if (m_started) return;
    m_started = true;
    CrashGuard::spawn([this]() -> QCoro::Task<> { co_await load(); });
}

QCoro::Task<> DiscoverController::load() {
    setLoading(true);
    const QPointer<DiscoverController> self(this);
    try {
        const ApiResult result = co_await m_request();
        if (!self) co_return;
        if (result.ok()) {
            m_discover = Discover::fromJson(result.dataJson());
            Q_EMIT discoverChanged();
        }
    } catch (const DecodeError& error) {
        // A board of the wrong shape is treated like a failed request.
        qCWarning(lcDiscover) << "发现页数据解析失败:" << error.what();
    } catch (...) {
        // Anything else goes on to the caller, but the spinner stops first.
        if (self) setLoading(false);
        throw;
    }
    if (self) setLoading(false);
}

QVariantList DiscoverController::sectionsForView() const { return sectionsView(section(), 0, false); }
QVariantList DiscoverController::ranksForView() const { return sectionsView(rank(), 100000, true); }

void DiscoverController::onClickItem(int cateId) {
    if (RootController::isRegistered()) RootController::to().selectRank(cateId);
}

void DiscoverController::setLoading(bool loading) {
    if (m_loading == loading) return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

} // namespace velmoro
