/*
 * Loads the discover board and turns it into two models of modules, the sections and the rankings,
 * whose cards share one hover state. onReady lets a single load through; load awaits the request,
 * decodes the answer and has setModules build the cards. A failed request or an answer that does
 * not decode leaves the models untouched.
 */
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

// Every card gets its place on the board (the hover state's key) and its style. The modules
// are built anew with their cards; the old cards go once their delegates have.
void setModules(GadgetListModel<DiscoverSectionView>& model, const QList<DiscoverSection>& sections, int firstIndex,
                bool rankStyle) {
    QList<DiscoverSectionView> modules;
    for (qsizetype m = 0; m < sections.size(); ++m) {
        const DiscoverSection& s = sections[m];
        QList<DiscoverCardView> cards;
        for (const DiscoverItem& item : s.list) {
            // cardIndex is the start, plus 1000 per module, plus the place within it: the third
            // card of the second section gets 0 + 1000 + 2 = 1002, and the same place in the
            // rankings 101002. Keys stay distinct with up to 1000 cards a module and 100 sections.
            DiscoverCardView card{.cateId = item.cateId,
                                  .name = item.name,
                                  .backgroundUrl = item.backgroundUrl.isEmpty()
                                                       ? QString::fromLatin1(DiscoverController::kDefaultCover)
                                                       : item.backgroundUrl,
                                  .posters = {},
                                  .titles = {},
                                  .cardIndex = firstIndex + int(m) * 1000 + int(cards.size()),
                                  .rankStyle = rankStyle};
            // Three poster slots; a missing entry or an empty address leaves its slot empty.
            for (qsizetype i = 0; i < 3; ++i) card.posters << (i < item.ranks.size() ? item.ranks[i].vodPic : QString());
            // Titles are not padded as the posters are: an item with one rank has three poster
            // slots but one title.
            for (const DiscoverRank& r : item.ranks) card.titles << r.vodName;
            cards << card;
        }
        auto* grid = new GadgetListModel<DiscoverCardView>(&model);
        grid->setRows(std::move(cards));
        modules << DiscoverSectionView{.name = s.name, .cards = grid};
    }
    // Taken before setRows, which replaces the rows holding the pointers to the old grids.
    const QList<DiscoverSectionView> old = model.rows();
    model.setRows(std::move(modules));
    for (const DiscoverSectionView& s : old) s.cards->deleteLater();
}
} // namespace

DiscoverController::DiscoverController(QObject* parent)
    : QObject(parent)
    , m_request([] { return Api::discoverGetIndex(); }) {
    // The hover state is a member of the controller, so the engine must never delete it.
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
    // Set before the load and not cleared, so another onReady during or after it does nothing;
    // load() can still be called directly.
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
            // fromJson may throw, and then m_discover keeps its old value. It must be assigned
            // before setModules, as section() and rank() read from it.
            m_discover = Discover::fromJson(result.dataJson());
            setModules(m_sections, section(), 0, false);
            setModules(m_ranks, rank(), 100000, true);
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
    // Success, a failed request and a decode error all end here; on success the models are filled
    // before the spinner stops.
    if (self) setLoading(false);
}

void DiscoverController::onClickItem(int cateId) {
    if (RootController::isRegistered()) RootController::to().selectRank(cateId);
}

void DiscoverController::setLoading(bool loading) {
    if (m_loading == loading) return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

} // namespace velmoro
