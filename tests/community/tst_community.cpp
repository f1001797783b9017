// The community screens' rules: messages, feedback and invitations.
#include "common/models/invite.h"
#include "common/models/message.h"
#include "common/stores/invite_store.h"
#include "common/utils/qr_code.h"
#include "pages/invite/invite_controller.h"
#include "common/widgets/ad_alert_controller.h"
#include "pages/feedback/feedback_controller.h"
#include "pages/message/message_controller.h"
#include "pages/tool_bar/tool_bar_controller.h"
#include "platform/url_launcher.h"
#include "support/api_answers.h"
#include "support/test_support.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <zbar.h>

using namespace velmoro;
using velmoro::test::answer;
using velmoro::test::later;

namespace {
// The time is a QJsonValue, so a test can pass a number, a text or a fraction. The id is the
// number 5 here and is expected back as the text "5".
QJsonObject message(const QJsonValue& sysTime, const QString& title = QStringLiteral("t")) {
    return QJsonObject{{"id", 5}, {"sys_time", sysTime}, {"sys_title", title}, {"sys_content", "c"}};
}

// Pages served to the message list, by page number.
// The state is shared with the requests: one still in flight when a test ends answers after
// the test's service is gone.
struct MessageService {
    struct State {
        QHash<int, ApiResult> pages;
        QList<int> asked;
        QStringList opened;
    };
    // Declared before the references below, which are bound to its contents; members are
    // initialised in the order they are declared.
    std::shared_ptr<State> state = std::make_shared<State>();
    QHash<int, ApiResult>& pages = state->pages;
    QList<int>& asked = state->asked;
    QStringList& opened = state->opened;
    MessageController::Effects effects() {
        return {.fetch = [state = state](int page) -> QCoro::Task<ApiResult> {
                    // Noted before the wait, so asked counts requests as they start, not as they
                    // finish. A test that has seen a page in asked still has to wait for the
                    // controller to stop being busy before it reads the rows.
                    state->asked << page;
                    co_await later();
                    // Looked up after the wait. A page number nobody registered answers 500, so a
                    // service left without pages is one where each request fails.
                    co_return state->pages.value(page, answer(500, {}, QStringLiteral("请求失败")));
                },
                .openUrl = [state = state](QString url) {
                    state->opened << url;
                    return true;
                }};
    }
};

QJsonObject pageOf(const QJsonArray& list) { return QJsonObject{{"list", list}}; }

// The feedback's service: uploads answer in the order asked, after every upload has started.
struct FeedbackService {
    // Two types with text ids. selectTag takes the position in this list, not the id: selectTag(1)
    // is expected to send id "4".
    ApiResult tagsAnswer = answer(200, QJsonArray{QJsonObject{{"id", "3"}, {"tag_name", "播放问题"}},
                                                  QJsonObject{{"id", "4"}, {"tag_name", "其他"}}});
    // Full local paths, matched exactly against what the page hands to upload.
    QSet<QString> failingUploads;
    QStringList uploaded;
    // How many uploads had started when the first one finished; -1 until then.
    int startedWhenFirstDone = -1;
    QList<Api::Feedback> sent;
    ApiResult submitAnswer = answer(200);
    QStringList toasts, errors;
    // Goes up on show and down on hide, so 0 after a submit means that each show was matched by a
    // hide.
    int spinner = 0;

    // The effects capture this service by pointer, so it has to outlive the page that holds them.
    // The tests declare it before the dialog or page, which are therefore destroyed first.
    NewFeedbackController::Effects effects() {
        return {.fetchTags = [this]() -> QCoro::Task<ApiResult> {
                    co_await later();
                    co_return ApiResult(tagsAnswer);
                },
                .upload = [this](QString path) -> QCoro::Task<QString> {
                    uploaded << path;
                    co_await later();
                    // Written once, by the first upload to resume. Uploads made one after another
                    // would leave 1 here; three started together leave 3.
                    if (startedWhenFirstDone < 0) startedWhenFirstDone = static_cast<int>(uploaded.size());
                    co_return failingUploads.contains(path) ? QString() : QStringLiteral("https://cdn.test/") + QFileInfo(path).fileName();
                },
                .submit = [this](Api::Feedback f) -> QCoro::Task<ApiResult> {
                    // Recorded before the answer, so a refused submission counts as sent too.
                    sent << f;
                    co_await later();
                    co_return ApiResult(submitAnswer);
                },
                .version = [] { return QStringLiteral("1.2.3"); },
                .appName = [] { return QStringLiteral("Velmoro"); },
                .showSpinner = [this] { ++spinner; },
                .hideSpinner = [this] { --spinner; },
                .successToast = [this](QString t) { toasts << t; },
                .errorToast = [this](QString t) { errors << t; }};
    }
};

// Small real pictures and a file that only pretends to be one.
struct PictureFiles {
    // Deletes the directory and its files when destroyed, so the struct has to live until the last
    // use of any path it returned.
    QTemporaryDir dir;
    QString picture(const QString& name) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::green);
        const QString path = dir.filePath(name);
        // Qt picks the format from the suffix, so a .jpg name gives a real JPEG and a .png name a
        // real PNG.
        image.save(path);
        return path;
    }
    QString file(const QString& name, const QByteArray& bytes, qint64 size = -1) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        // Stretches the file to the wanted length without building that many bytes in memory. With
        // the default of -1 the file stays as long as the bytes written.
        if (size > 0) f.resize(size);
        return path;
    }
};

// The text of the one QR code zbar finds in the image; "" when it finds none.
QString readQr(const QImage& source) {
    using namespace zbar;
    // One byte of brightness per pixel, the layout the Y800 format named below stands for.
    const QImage gray = source.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    // Copied row by row because QImage pads each scan line to a multiple of four bytes, while zbar
    // expects rows without gaps. A width of 401 would take 404 bytes a line, and handing over the
    // image's own buffer would shift each row against the one before.
    for (int y = 0; y < gray.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(gray.constScanLine(y)), gray.width());
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    // Switches off all code types first, then only QR on, so a pattern that happens to look like a
    // bar code cannot supply the text.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(gray.width()), static_cast<unsigned>(gray.height()));
    // With no cleanup handler zbar does not free the data: the bytes stay owned by pixels, which
    // has to live until the image is destroyed.
    zbar_image_set_data(image, pixels.constData(), static_cast<unsigned long>(pixels.size()), nullptr);
    QString text;
    // The result is the number of symbols found, 0 for none and negative on an error; both of the
    // latter leave the text empty.
    if (zbar_scan_image(scanner, image) > 0) {
        const zbar_symbol_t* symbol = zbar_image_first_symbol(image);
        // Copied into a QString now, since the symbol's data belongs to the image and goes away
        // with it.
        if (symbol) text = QString::fromUtf8(zbar_symbol_get_data(symbol));
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return text;
}

// A complete answer with twelve keys. Numbers come partly as numbers and partly as text ("4", "7",
// "0"), so parsing it also checks that both forms are read. The forced binding is off and the
// ad-free switch on; tests overwrite single keys from here.
QJsonObject inviteJson() {
    return QJsonObject{{"invite_code", "VM8K2P"},
                       {"invited_total", "4"},
                       {"remain_to_next_reward", 2},
                       {"invite_unit", 3},
                       {"reward_days_per_unit", "7"},
                       {"ad_free_reward_count", 1},
                       {"share_url", "https://share.test/invite?vlinviteCode=VM8K2P"},
                       {"pc_share_image_url", "https://share.test/poster.jpg"},
                       {"rule_content", "<p>规则</p>"},
                       {"pc_share_bg_url", "https://share.test/bg.jpg"},
                       {"force_bind_phone", "0"},
                       {"ad_free_switch", 1}};
}

// The invitation's service and the session around the store and the page.
struct InviteService {
    // Read when a fetch answers, so a test can change a key and fetch again to play a changed
    // server setting.
    QJsonObject info = inviteJson();
    ApiResult bindAnswer = answer(200);
    // Filled by bindCall for the store and the page alike, so a code sent by either shows up here.
    QStringList bound;
    // The session; a test clears it to play a start without one. The effects read it at the time
    // of the call, so it can change after setEffects.
    QString token = QStringLiteral("t-1");
    QString pending;
    int infoFetches = 0;
    int profiles = 0;
    int recordFetches = 0;
    bool isUser = true;
    int logins = 0;
    QStringList toasts, errors;

    // The effects capture this service, so it is declared before the store in each test and
    // outlives it.
    InviteStore::Effects storeEffects() {
        return {.fetchInfo = [this]() -> QCoro::Task<ApiResult> {
                    ++infoFetches;
                    co_await later();
                    co_return answer(200, info);
                },
                .bind = [this](QString code) { return bindCall(code); },
                .token = [this] { return token; },
                .pendingCode = [this] { return pending; },
                .removePendingCode = [this]() -> QCoro::Task<> {
                    // Clears at once, without a wait in between. That lets a test check that the
                    // code is gone while the binding request is still under way.
                    pending.clear();
                    co_return;
                },
                .getProfile = [this] { ++profiles; }};
    }
    // One binding call for both sets of effects. The code is noted before the wait, so a refused
    // binding is counted as well.
    QCoro::Task<ApiResult> bindCall(QString code) {
        bound << code;
        co_await later();
        co_return ApiResult(bindAnswer);
    }
    // Holds a reference to the store besides this service, so both have to outlive the page: the
    // tests declare service, store and page in that order. The page reads its invitation info from
    // the store through these effects and keeps using whatever the store last fetched.
    InviteController::Effects pageEffects(InviteStore& store) {
        return {.isUser = [this] { return isUser; },
                .openLogin = [this] { ++logins; },
                .reloadUserInfo = []() -> QCoro::Task<> { co_return; },
                .fetchInviteInfo = [&store]() -> QCoro::Task<bool> { co_return co_await store.fetchInviteInfo(); },
                .info = [&store] { return store.inviteInfo(); },
                .fetchRecords = [this](int page, int pageSize) -> QCoro::Task<ApiResult> {
                    ++recordFetches;
                    co_await later();
                    QJsonArray list;
                    // Page 1 is full and any other page has three rows, which matches the total of
                    // pageSize + 3: with a page size of 10 that is 10 + 3 = 13. The record ids
                    // start at 0 again on each page, so rows merged by id would come out short of
                    // 13.
                    for (int i = 0; i < (page == 1 ? pageSize : 3); ++i)
                        list.append(QJsonObject{{"record_id", i}, {"record_type", "success"}, {"install_time", 1700000000}});
                    co_return answer(200, QJsonObject{{"list", list}, {"total", pageSize + 3}, {"page", page}, {"page_size", pageSize}});
                },
                .bind = [this](QString code) { return bindCall(code); },
                .successToast = [this](QString t) { toasts << t; },
                .errorToast = [this](QString t) { errors << t; }};
    }
};
} // namespace

// Each test builds its own fake service, hands its effects to a store or controller, and then
// checks both what the controller shows and what the service was asked. A function ending in _data
// supplies the rows for the test of the same name, which runs once per row.
class TestCommunity : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also after a failed one. The
    // message tests put their controller in the registry, where it outlives the test's local
    // service; emptying it here keeps one test's controller out of the next.
    void cleanup() { Registry::clear(); }

    // ---- messages ----

    void messageTime_data() {
        QTest::addColumn<QJsonValue>("sysTime");
        QTest::addColumn<bool>("parses");
        // Built from local time, so the text expected below does not depend on the time zone of
        // the machine.
        const qint64 t = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 30)).toSecsSinceEpoch();
        QTest::newRow("number") << QJsonValue(t) << true;
        QTest::newRow("decimal text") << QJsonValue(QString::number(t)) << true;
        QTest::newRow("abc") << QJsonValue(QStringLiteral("abc")) << false;
        // A fraction counts as malformed; it is not cut down to 1.
        QTest::newRow("fraction") << QJsonValue(1.5) << false;
    }
    void messageTime() {
        QFETCH(QJsonValue, sysTime);
        QFETCH(bool, parses);
        const std::optional<Message> m = Message::fromJson(message(sysTime));
        QCOMPARE(m.has_value(), parses);
        // The rest reads through the optional, which is empty for the malformed rows.
        if (!parses) return;
        QCOMPARE(m->id, QStringLiteral("5"));
        // The seconds are dropped, not rounded: 07:08:30 shows as 07:08.
        QCOMPARE(m->sysTimeStr(), QStringLiteral("2024.03.05 07:08"));
        // The input has four keys and the output ten, so fields the server left out are written
        // too.
        QCOMPARE(m->toJson().keys().size(), 10);
        QCOMPARE(Message::fromJson(m->toJson()), m);
    }

    void messageWithoutTimeShowsNone() {
        // A missing time is allowed and gives an empty optional, while a time that is present but
        // malformed rejects the message.
        const std::optional<Message> m = Message::fromJson(QJsonObject{{"sys_title", "x"}});
        QVERIFY(m);
        QCOMPARE(m->sysTimeStr(), std::nullopt);
    }

    // A malformed message fails its whole page: the second page adds nothing, the first stays.
    void messagePagesAndMalformedPage() {
        MessageService service;
        QJsonArray first;
        // A full page is what leaves the footer at Loaded, with more to ask for; a shorter one
        // ends the list, as messageRowsAndLinks shows.
        for (int i = 0; i < MessageController::kPageSize; ++i) first.append(message(1700000000 + i, QString::number(i)));
        service.pages.insert(1, answer(200, pageOf(first)));
        // One good message next to a bad one: keeping the good one would make the count 21 instead
        // of 20.
        service.pages.insert(2, answer(200, pageOf({message(1700000000), message(QStringLiteral("abc"))})));
        MessageController& c = Registry::put(std::make_unique<MessageController>(nullptr));
        // The effects have to be in place before onInit, which starts the request for page 1.
        c.setEffects(service.effects());
        c.onInit();
        QTRY_COMPARE(c.messagesModel()->count(), 20);
        QCOMPARE(c.footer(), FooterState::Loaded);
        // Far from the end: no load; within the footer's 70 px: the next page.
        c.onScrollChanged(100, 1000);
        // Gives a load that should not have been queued the chance to start, so that the check
        // below would see it.
        QCoreApplication::processEvents();
        QCOMPARE(service.asked, QList<int>({1}));
        // 1000 - 935 = 65, within the 70 px; the call above was 900 away.
        c.onScrollChanged(935, 1000);
        QTRY_COMPARE(service.asked, QList<int>({1, 2}));
        // The page number is noted when the request starts, so the rows and the footer can be
        // judged only once the answer has been handled.
        QTRY_VERIFY(!c.isBusy());
        QCOMPARE(c.messagesModel()->count(), 20);
        QCOMPARE(c.footer(), FooterState::NoMoreData);
        // No more data: the footer asks nothing.
        c.onScrollChanged(1000, 1000);
        QCoreApplication::processEvents();
        QCOMPARE(service.asked.size(), 2);
        // The tab chosen again reloads page 1.
        c.refresh();
        // Page 1 again, not page 2 or 3: the refresh resets the page counter. The test can end
        // while this request is still waiting for its answer.
        QTRY_COMPARE(service.asked, QList<int>({1, 2, 1}));
    }

    void messageRowsAndLinks() {
        MessageService service;
        QJsonObject withLink = message(1700000000, QStringLiteral("link"));
        withLink.insert("sys_end_url", "https://example.org/a");
        withLink.insert("sys_end_name", "end");
        // The same moment as the first message, but sent as text, so both rows have to show the
        // same time.
        QJsonObject emptyLink = message(QStringLiteral("1700000000"), QStringLiteral("none"));
        // The two ways of having nothing: an empty address and a content key that is missing
        // altogether.
        emptyLink.insert("sys_end_url", "");
        emptyLink.remove("sys_content");
        service.pages.insert(1, answer(200, pageOf({withLink, emptyLink})));
        MessageController& c = Registry::put(std::make_unique<MessageController>(nullptr));
        c.setEffects(service.effects());
        c.onInit();
        QTRY_COMPARE(c.messagesModel()->count(), 2);
        const QList<MessageRow>& rows = c.messagesModel()->rows();
        QCOMPARE(rows[0].time, rows[1].time);
        QCOMPARE(rows[0].endUrl, QStringLiteral("https://example.org/a"));
        QCOMPARE(rows[0].endName, QStringLiteral("end"));
        QVERIFY(rows[1].endUrl.isEmpty());
        QVERIFY(!rows[1].hasContent);
        // Two messages are fewer than a page of 20, so there is nothing further to ask for.
        QCOMPARE(c.footer(), FooterState::NoMoreData);
    }

    // The real launcher opens http(s) only.
    void messageLinkOpensHttpOnly() {
        // Static so that the hook, a lambda without captures, can reach it.
        static QList<QUrl> launched;
        launched.clear();
        UrlLauncher::setHookForTests([](const QUrl& url) {
            launched << url;
            return true;
        });
        // No effects are set, so the addresses go through the controller's default path down to
        // the launcher, where the hook records what would be opened.
        MessageController c(nullptr);
        c.onOpenUrl(QStringLiteral("file:///etc/passwd"));
        c.onOpenUrl(QStringLiteral("javascript:alert(1)"));
        c.onOpenUrl(QStringLiteral("https://example.org/x"));
        // Removed before the comparison: a failing QCOMPARE returns from the function at once and
        // would leave the hook in place for the tests after it.
        UrlLauncher::setHookForTests(nullptr);
        QCOMPARE(launched, QList<QUrl>({QUrl(QStringLiteral("https://example.org/x"))}));
    }

    void messagesEmptiedOnFailure() {
        MessageService service; // every page fails
        MessageController& c = Registry::put(std::make_unique<MessageController>(nullptr));
        c.setEffects(service.effects());
        c.onInit();
        // Waits for the request to start first. A controller that has not begun is not busy
        // either, and the next check could pass before anything had happened.
        QTRY_VERIFY(!service.asked.isEmpty());
        QTRY_VERIFY(!c.isBusy());
        QCOMPARE(c.messagesModel()->count(), 0);
    }

    // ---- feedback ----

    // A ready form: types loaded, a description typed.
    static NewFeedbackController& form(FeedbackService& service, FeedbackController& dialog) {
        // Set before open(), so that the page works with the test's service when it loads its
        // types. Although it stands among the slots, form is not run as a test, because Qt Test
        // skips slots that take parameters.
        dialog.prepareNew = [&service](NewFeedbackController& page) { page.setEffects(service.effects()); };
        dialog.open();
        NewFeedbackController& page = *dialog.ensureNewFeedback();
        // The type list is still on its way when this returns. A test that picks a type first
        // waits for tagsModel to hold its two entries.
        page.setDescription(QStringLiteral("播放卡顿"));
        return page;
    }

    void feedbackTypeRequired() {
        FeedbackService service;
        FeedbackController dialog(nullptr);
        NewFeedbackController& page = form(service, dialog);
        QTRY_COMPARE(page.tagsModel()->count(), 2);
        QVERIFY(!page.isLoadingTags());
        // The description is there and the types are loaded, so the missing choice is the only
        // thing that can stop the submit.
        test::await(page.onSubmit());
        QCOMPARE(service.errors, QStringList({QStringLiteral("请选择反馈类型")}));
        QVERIFY(service.sent.isEmpty());
        QCOMPARE(service.spinner, 0);
    }

    // The type list failed: the placeholders stay and nothing can be sent.
    void feedbackTypesFailed() {
        FeedbackService service;
        service.tagsAnswer = answer(500, {}, QStringLiteral("请求失败"));
        FeedbackController dialog(nullptr);
        NewFeedbackController& page = form(service, dialog);
        QVERIFY(page.isLoadingTags());
        // A failure changes nothing that could be waited for, so the test allows the answer a
        // fixed time to arrive.
        QTest::qWait(20);
        QVERIFY(page.isLoadingTags());
        QCOMPARE(page.tagsModel()->count(), 0);
        // The list is empty, so the position is out of range; the call has to leave the form
        // without a type, which the error below confirms.
        page.selectTag(0); // nothing to choose
        test::await(page.onSubmit());
        QCOMPARE(service.errors, QStringList({QStringLiteral("请选择反馈类型")}));
        QVERIFY(service.sent.isEmpty());
    }

    void feedbackThreePicturesOnlyFirstSent() {
        FeedbackService service;
        PictureFiles files;
        FeedbackController dialog(nullptr);
        NewFeedbackController& page = form(service, dialog);
        QTRY_COMPARE(page.tagsModel()->count(), 2);
        page.selectTag(1);
        page.setContact(QStringLiteral("wx-1"));
        // addImage returns the problem as text; an empty string means the picture was accepted.
        for (const char* name : {"a.png", "b.jpg", "c.png"}) QCOMPARE(page.addImage(files.picture(QLatin1String(name))), QString());
        test::await(page.onSubmit());
        QCOMPARE(service.uploaded.size(), 3);
        QCOMPARE(service.startedWhenFirstDone, 3); // all three on their way before any answer
        QCOMPARE(service.sent.size(), 1);
        // Three uploads, one submission, and it carries the address of the first picture only.
        const Api::Feedback& f = service.sent.first();
        QCOMPARE(f.feedPic, QStringLiteral("https://cdn.test/a.png"));
        // Position 1 is the second type, whose id is "4".
        QCOMPARE(f.tagId.toString(), QStringLiteral("4"));
        QCOMPARE(f.tag, QStringLiteral("其他"));
        QCOMPARE(f.feedCont, QStringLiteral("播放卡顿"));
        QCOMPARE(f.contactNumber, QStringLiteral("wx-1"));
        QCOMPARE(f.versionId, QStringLiteral("1.2.3"));
        QCOMPARE(f.appName, QStringLiteral("Velmoro"));
        QCOMPARE(service.toasts, QStringList({QStringLiteral("反馈成功")}));
        QCOMPARE(service.spinner, 0);
        // The form starts again.
        QVERIFY(page.images().isEmpty());
        QVERIFY(!page.hasDescription());
        QVERIFY(!page.selectedTag());
        QVERIFY(page.contact().isEmpty());
    }

    void feedbackWithoutPictureSendsNoAddress() {
        FeedbackService service;
        FeedbackController dialog(nullptr);
        NewFeedbackController& page = form(service, dialog);
        QTRY_COMPARE(page.tagsModel()->count(), 2);
        page.selectTag(0);
        test::await(page.onSubmit());
        QCOMPARE(service.sent.size(), 1);
        // No address at all, as opposed to an empty one.
        QCOMPARE(service.sent.first().feedPic, std::nullopt);
    }

    // One picture did not arrive: the viewer is told and nothing is sent; the form stays.
    void feedbackFailedUploadNotSent() {
        FeedbackService service;
        PictureFiles files;
        FeedbackController dialog(nullptr);
        NewFeedbackController& page = form(service, dialog);
        QTRY_COMPARE(page.tagsModel()->count(), 2);
        page.selectTag(0);
        const QString first = files.picture(QStringLiteral("a.png"));
        page.addImage(first);
        page.addImage(files.picture(QStringLiteral("b.png")));
        // Fails the first picture, the one whose address would have been sent. Both uploads are
        // still expected to be asked for, since they start together.
        service.failingUploads << first;
        test::await(page.onSubmit());
        QCOMPARE(service.uploaded.size(), 2);
        QVERIFY(service.sent.isEmpty());
        QCOMPARE(service.errors, QStringList({QStringLiteral("图片上传失败，请重试")}));
        QCOMPARE(service.spinner, 0);
        QCOMPARE(page.images().size(), 2);
        QVERIFY(page.hasDescription());
        QVERIFY(page.selectedTag());
        // Sent once the pictures go through.
        service.failingUploads.clear();
        // The same page is submitted again without filling anything in, which works only because
        // the failure left pictures, type and description in place.
        test::await(page.onSubmit());
        QCOMPARE(service.sent.size(), 1);
        QCOMPARE(service.sent.first().feedPic, QStringLiteral("https://cdn.test/a.png"));
    }

    void feedbackRefusedOrFailedKeepsForm_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("toast");
        QTest::newRow("refused") << 400 << QStringLiteral("内容过短");
        // A negative code stands for a request that got no proper answer. The viewer then sees the
        // general text and not the message that came with the result.
        QTest::newRow("network") << -1 << QStringLiteral("反馈失败");
    }
    void feedbackRefusedOrFailedKeepsForm() {
        QFETCH(int, code);
        QFETCH(QString, toast);
        FeedbackService service;
        // For the negative code the message differs from the expected toast, so showing it by
        // mistake would fail the test.
        service.submitAnswer = answer(code, {}, code < 0 ? QStringLiteral("请求超时") : QStringLiteral("内容过短"));
        FeedbackController dialog(nullptr);
        NewFeedbackController& page = form(service, dialog);
        QTRY_COMPARE(page.tagsModel()->count(), 2);
        page.selectTag(0);
        test::await(page.onSubmit());
        QCOMPARE(service.errors, QStringList({toast}));
        QVERIFY(page.hasDescription());
        QVERIFY(page.selectedTag());
    }

    void feedbackPictureChecks_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        // The suffix says picture and the content does not; the content decides.
        QTest::newRow("text named .png") << "fake" << QStringLiteral("请选择图片文件");
        QTest::newRow("over 10 MB") << "large" << QStringLiteral("图片不能超过10MB");
        QTest::newRow("missing") << "missing" << QStringLiteral("找不到该文件");
        QTest::newRow("picture as file url") << "url" << QString();
    }
    void feedbackPictureChecks() {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        PictureFiles files;
        QString path;
        if (kind == "fake") path = files.file(QStringLiteral("notes.png"), "just some text\n");
        else if (kind == "large") path = files.file(QStringLiteral("big.png"), QByteArray(), NewFeedbackController::kMaxPictureBytes + 1);
        else if (kind == "missing") path = files.dir.filePath(QStringLiteral("gone.png"));
        else path = QUrl::fromLocalFile(files.picture(QStringLiteral("ok.png"))).toString();
        FeedbackService service;
        NewFeedbackController page(nullptr);
        page.setEffects(service.effects());
        QCOMPARE(page.addImage(path), problem);
        QCOMPARE(page.images().size(), problem.isEmpty() ? 1 : 0);
        // The text returned by addImage is also shown as an error toast, once.
        QCOMPARE(service.errors, problem.isEmpty() ? QStringList() : QStringList({problem}));
        // An address given as a file: URL is stored as a plain local path.
        if (problem.isEmpty()) QVERIFY(!page.images().first().startsWith(QStringLiteral("file:")));
    }

    void feedbackDescriptionLimit() {
        NewFeedbackController page(nullptr);
        // One character over the limit: the text is cut to the first 150, not refused.
        page.setDescription(QString(151, QLatin1Char('x')));
        QCOMPARE(page.description().size(), 150);
        QVERIFY(page.hasDescription());
        page.setDescription(QString());
        QVERIFY(!page.hasDescription());
    }

    void myFeedbackList() {
        FeedbackController dialog(nullptr);
        int fetched = 0;
        dialog.prepareMy = [&fetched](MyFeedbackController& page) {
            page.setEffects({.fetch = [&fetched]() -> QCoro::Task<ApiResult> {
                ++fetched;
                co_await later();
                // The first entry has a number as id and a reply; the second has a text id, no
                // time and a null reply. Both have to become rows, with the null reply shown as
                // empty text.
                co_return answer(200, QJsonArray{QJsonObject{{"id", 1}, {"add_time", "2024-05-01 08:00"}, {"feed_cont", "a"}, {"feed_back", "已修复"}},
                                                 QJsonObject{{"id", "2"}, {"feed_cont", "b"}, {"feed_back", QJsonValue::Null}}});
            }});
        };
        dialog.open();
        dialog.onSelectTab(FeedbackController::MyFeedback);
        MyFeedbackController& page = *dialog.ensureMyFeedback();
        QTRY_COMPARE(page.feedbacksModel()->count(), 2);
        QCOMPARE(page.items().first().id, QStringLiteral("1"));
        QCOMPARE(page.feedbacksModel()->rows()[0].reply, QStringLiteral("已修复"));
        QVERIFY(page.feedbacksModel()->rows()[1].reply.isEmpty());
        // Back and forth: the list is fetched again.
        dialog.onSelectTab(FeedbackController::NewFeedback);
        dialog.onSelectTab(FeedbackController::MyFeedback);
        // One fetch from the first visit to the tab and one from the return to it.
        QTRY_COMPARE(fetched, 2);
    }

    // A device user choosing "意见反馈" gets the sign-in instead.
    void feedbackMenuForDeviceUser_data() {
        QTest::addColumn<bool>("isUser");
        QTest::addColumn<QString>("route");
        QTest::newRow("device") << false << "/auth";
        QTest::newRow("phone") << true << "/feedback";
    }
    void feedbackMenuForDeviceUser() {
        QFETCH(bool, isUser);
        QFETCH(QString, route);
        ToolBarController bar(nullptr);
        QStringList pushed;
        // effects() gives access to the bar's own effects, so only the two this test needs are
        // replaced.
        bar.effects().isUser = [isUser] { return isUser; };
        bar.effects().pushRoute = [&pushed](const QString& r) { pushed << r; };
        bar.onMenuTap(ToolBarController::Feedback);
        QCOMPARE(pushed, QStringList({route}));
    }

    // ---- invitations ----

    void inviteFlags_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("on");
        QTest::newRow("1") << QJsonValue(1) << true;
        QTest::newRow("\"1\"") << QJsonValue(QStringLiteral("1")) << true;
        // Only 1 counts as on, as number or as text. Any other number is off, so the flag is not
        // simply "not zero".
        QTest::newRow("2") << QJsonValue(2) << false;
        QTest::newRow("\"2\"") << QJsonValue(QStringLiteral("2")) << false;
        QTest::newRow("0") << QJsonValue(0) << false;
        // QJsonValue() is a JSON null, so in this row the key is present with a null value.
        QTest::newRow("absent") << QJsonValue() << false;
    }
    void inviteFlags() {
        QFETCH(QJsonValue, value);
        QFETCH(bool, on);
        QJsonObject json = inviteJson();
        json.insert("ad_free_switch", value);
        json.insert("force_bind_phone", value);
        const InviteInfo info = InviteInfo::fromJson(json);
        QCOMPARE(info.inviteAdFreeEnabled, on);
        QCOMPARE(info.forceBindPhone, on);
        // Written back as booleans.
        QCOMPARE(info.toJson().value("ad_free_switch"), QJsonValue(on));
    }

    void inviteInfoParsing() {
        const InviteInfo info = InviteInfo::fromJson(inviteJson());
        QCOMPARE(info.inviteCode, QStringLiteral("VM8K2P"));
        // Sent as the text "4" and read as a number; the same goes for the "7" of the reward days.
        QCOMPARE(info.invitedTotal, 4);
        QCOMPARE(info.remainToNextReward, 2);
        QCOMPARE(info.rewardDaysUnit, 7);
        QCOMPARE(info.sharePosterUrl, QStringLiteral("https://share.test/poster.jpg"));
        QCOMPARE(info.inviteBgImage, QStringLiteral("https://share.test/bg.jpg"));
        QCOMPARE(info.toJson().size(), 12);
        QVERIFY(info.toString().startsWith(QStringLiteral("InviteInfo(inviteCode: VM8K2P, invitedTotal: 4, ")));
        QCOMPARE(inviteShareText(info.inviteCode, info.shareUrl),
                 QStringLiteral("Velmoro邀您加入免费看剧！我的邀请码 VM8K2P，点击 https://share.test/invite?vlinviteCode=VM8K2P"));
    }

    void inviteRecords_data() {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("reward");
        // An empty description counts as none, so the text is built from the days: 3 gives
        // "免广告延长3天".
        QTest::newRow("days, no description")
            << QJsonObject{{"record_type", "success"}, {"reward_days", 3}, {"reward_desc", ""}} << true << "免广告延长3天";
        QTest::newRow("no days") << QJsonObject{{"record_type", "success"}, {"reward_days", 0}} << true << "";
        // The server's description is shown even though there are days to build a text from, and
        // also for a failed record.
        QTest::newRow("description wins")
            << QJsonObject{{"record_type", "failed"}, {"reward_days", "2"}, {"reward_desc", "已奖励"}} << false << "已奖励";
        // A type that is not known must not pass for a success.
        QTest::newRow("unknown type") << QJsonObject{{"record_type", "pending"}} << false << "";
    }
    void inviteRecords() {
        QFETCH(QJsonObject, json);
        QFETCH(bool, success);
        QFETCH(QString, reward);
        // Text on the way in, an integer on the way out, as checked below.
        json.insert("install_time", "1700000000");
        json.insert("invite_code", "");
        const InviteRecord record = InviteRecord::fromJson(json);
        QCOMPARE(record.type == InviteRecordType::inviteSuccess, success);
        QCOMPARE(InviteController::rewardText(record), reward);
        QCOMPARE(record.createdAt.toSecsSinceEpoch(), 1700000000);
        // The empty code becomes "no code", and this survives the round trip through JSON at the
        // end.
        QCOMPARE(record.inviteCode, std::nullopt);
        QCOMPARE(record.toJson().value("install_time").toInteger(), 1700000000);
        QCOMPARE(InviteRecord::fromJson(record.toJson()), record);
    }

    void inviteStoreFollowsAnswers() {
        InviteService service;
        InviteStore store(nullptr);
        store.setEffects(service.storeEffects());
        QVERIFY(test::await(store.fetchInviteInfo()));
        QCOMPARE(store.inviteCode(), QStringLiteral("VM8K2P"));
        QVERIFY(store.inviteAdFreeEnabled());
        store.reset();
        QVERIFY(!store.hasInviteInfo());
        // The switch was on before the reset; without info it has to read as off.
        QVERIFY(!store.inviteAdFreeEnabled());
        InviteStore::Effects failing = service.storeEffects();
        // A copy of the working effects with only the fetch replaced. This one answers without any
        // wait, so the store also has to cope with an answer that is ready at once.
        failing.fetchInfo = []() -> QCoro::Task<ApiResult> { co_return answer(401, {}, QStringLiteral("x")); };
        store.setEffects(failing);
        QVERIFY(!test::await(store.fetchInviteInfo()));
        QVERIFY(!store.hasInviteInfo());
    }

    // A code from the first start's clipboard goes out once, removed before the request, even
    // when the binding fails; without a session it waits.
    void invitePendingCodeSentOnce() {
        InviteService service;
        service.pending = QStringLiteral("FRIEND1");
        service.bindAnswer = answer(500, {}, QStringLiteral("请求失败"));
        InviteStore store(nullptr);
        store.setEffects(service.storeEffects());
        service.token.clear();
        test::await(store.checkAndAutoBindParentCode());
        QVERIFY(service.bound.isEmpty());
        // Without a session the code is neither sent nor removed, so it is still there for the
        // next check.
        QCOMPARE(service.pending, QStringLiteral("FRIEND1"));
        service.token = QStringLiteral("t-1");
        // Twice at once (the clipboard hook and the info's own check).
        QCoro::Task<> first = store.checkAndAutoBindParentCode();
        // Both are started before either is awaited. A QCoro task runs at once up to its first
        // real wait, so the first call has already taken the code out when the second looks for
        // one and finds nothing.
        QCoro::Task<> second = store.checkAndAutoBindParentCode();
        QVERIFY(service.pending.isEmpty());
        test::await(std::move(first));
        test::await(std::move(second));
        QCOMPARE(service.bound, QStringList({QStringLiteral("FRIEND1")}));
        // A failed binding changes nothing on the server, so the info is not fetched again.
        QCOMPARE(service.infoFetches, 0);
        test::await(store.checkAndAutoBindParentCode());
        // The code was removed before the failed request, so there is no second try.
        QCOMPARE(service.bound.size(), 1);
    }

    void invitePendingCodeBoundRefreshes() {
        InviteService service;
        service.pending = QStringLiteral("FRIEND1");
        InviteStore store(nullptr);
        store.setEffects(service.storeEffects());
        test::await(store.checkAndAutoBindParentCode());
        QCOMPARE(service.bound, QStringList({QStringLiteral("FRIEND1")}));
        QTRY_COMPARE(service.profiles, 1);
        // The test never fetches the info itself: the successful binding made the store do it,
        // along with the profile.
        QVERIFY(store.hasInviteInfo());
    }

    // force_bind_phone for a device user: the field and the button ask for the sign-in and
    // send nothing.
    void inviteForcedBindingForDeviceUser() {
        InviteService service;
        service.info.insert("force_bind_phone", 1);
        service.isUser = false;
        InviteStore store(nullptr);
        store.setEffects(service.storeEffects());
        QVERIFY(test::await(store.fetchInviteInfo()));
        InviteController page(nullptr);
        page.setEffects(service.pageEffects(store));
        QVERIFY(page.forceBindPhone());
        // Records requests to put the cursor in the code field; a device user under the flag must
        // not cause one.
        QSignalSpy focus(&page, &InviteController::focusRequested);
        // A code is filled in, so the button is stopped by the flag and not by an empty field.
        page.setCode(QStringLiteral("ABC"));
        page.onCodeFieldTap();
        page.onBindTap();
        QTest::qWait(10);
        // One sign-in from tapping the field and one from the button.
        QCOMPARE(service.logins, 2);
        QCOMPARE(focus.count(), 0);
        QVERIFY(service.bound.isEmpty());
        // Without the flag a device user may bind.
        service.info.insert("force_bind_phone", 0);
        QVERIFY(test::await(store.fetchInviteInfo()));
        // Still the same device user and the same code; only the fetched flag has changed, and the
        // page sees it through the store.
        page.onBindTap();
        QTRY_COMPARE(service.bound, QStringList({QStringLiteral("ABC")}));
    }

    void inviteBinding_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("answerCode");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<QStringList>("errors");
        // Two blanks are trimmed to nothing, so no request is made and the answer code of this row
        // is not used.
        QTest::newRow("empty") << "  " << 200 << "" << QStringList() << QStringList({"请输入好友邀请码"});
        // The blanks around the code are cut off before it is sent: " AB12 " goes out as "AB12".
        QTest::newRow("bound") << " AB12 " << 200 << "" << QStringList({"绑定成功"}) << QStringList();
        QTest::newRow("refused") << "AB12" << 400 << "邀请码不存在" << QStringList() << QStringList({"邀请码不存在"});
        // An error without a message of its own falls back to the general text.
        QTest::newRow("no message") << "AB12" << 500 << "" << QStringList() << QStringList({"绑定失败"});
    }
    void inviteBinding() {
        QFETCH(QString, code);
        QFETCH(int, answerCode);
        QFETCH(QString, msg);
        QFETCH(QStringList, toasts);
        QFETCH(QStringList, errors);
        InviteService service;
        service.bindAnswer = answer(answerCode, {}, msg);
        InviteStore store(nullptr);
        store.setEffects(service.storeEffects());
        InviteController page(nullptr);
        page.setEffects(service.pageEffects(store));
        page.setCode(code);
        // Kept instead of awaited directly: the task runs up to the request at once, so the busy
        // state can be checked while the answer is pending.
        QCoro::Task<> binding = page.bindParentCode();
        if (!code.trimmed().isEmpty()) QVERIFY(page.isBinding());
        test::await(std::move(binding));
        QVERIFY(!page.isBinding());
        QCOMPARE(service.toasts, toasts);
        QCOMPARE(service.errors, errors);
        // A row that expects a success toast is a successful binding. Only then is the field
        // cleared, the store's info fetched and the record list loaded; after a refusal the typed
        // code stays for correction.
        const bool ok = !toasts.isEmpty();
        QCOMPARE(service.bound, code.trimmed().isEmpty() ? QStringList() : QStringList({code.trimmed()}));
        QCOMPARE(page.code().isEmpty(), ok);
        QCOMPARE(store.hasInviteInfo(), ok);
        QCOMPARE(service.recordFetches, ok ? 1 : 0);
    }

    void inviteRecordPages() {
        InviteService service;
        InviteStore store(nullptr);
        store.setEffects(service.storeEffects());
        InviteController page(nullptr);
        page.setEffects(service.pageEffects(store));
        // Also loads the first page of records; no separate call is needed.
        page.setupRecordScrollListener();
        QTRY_COMPARE(page.recordsModel()->count(), InviteController::kPageSize);
        // The total comes from the answer, not from the rows loaded so far: 10 are there and 13
        // are announced.
        QCOMPARE(page.totalValue(), 13);
        // 100 px from the end already asks for the next page here, earlier than the 70 px of the
        // message list.
        page.onScrollChanged(900, 1000);
        QTRY_COMPARE(page.recordsModel()->count(), 13);
        // Waits until the page is idle, so that the next scroll is turned down because all 13
        // records are there and not because a load is running.
        QTRY_VERIFY(!page.isBusy());
        // All there: no more requests.
        page.onScrollChanged(1000, 1000);
        QTest::qWait(10);
        QCOMPARE(service.recordFetches, 2);
        // A device user has no records and asks for none.
        service.isUser = false;
        // The count stays at 2 below: the list is emptied without a request.
        page.refresh();
        QTRY_COMPARE(page.recordsModel()->count(), 0);
        QCOMPARE(service.recordFetches, 2);
    }

    void inviteRulesWithoutRemoteContent() {
        // Covers the forms a simple search would miss: upper-case tag names, single quotes, a
        // self-closing tag and attributes without quotes. The script goes together with its
        // content, while text, formatting and an ordinary link stay as they were.
        const QString safe = InviteController::safeRuleHtml(QStringLiteral(
            "<p>规则<b>1</b></p><img src=\"https://tracker.test/p.png\"><script>alert(1)</script>"
            "<IMG SRC='http://x.test/a.gif'/><link rel=stylesheet href=https://x.test/s.css><a href=\"https://ok.test\">ok</a>"));
        QCOMPARE(safe, QStringLiteral("<p>规则<b>1</b></p><a href=\"https://ok.test\">ok</a>"));
    }

    // "保存图片": the PNG written holds the poster and a QR code that reads back as the link.
    void invitePosterSavedReadsBack() {
        InviteService service;
        InviteStore store(nullptr);
        store.setEffects(service.storeEffects());
        // The file name and the QR code need the invite code and the share address, so the info
        // has to be there before the poster is saved.
        QVERIFY(test::await(store.fetchInviteInfo()));
        InviteController page(nullptr);
        page.setEffects(service.pageEffects(store));
        // 600 x 900 has the same proportions as the 400 x 600 asked for below, so the poster is
        // scaled without being cropped or stretched. One flat colour keeps its pixels exact after
        // scaling.
        QImage poster(600, 900, QImage::Format_RGB32);
        poster.fill(QColor(200, 60, 60));
        QTemporaryDir dir;
        const QString path = dir.filePath(InviteController::suggestedPosterName(store.inviteCode()));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("qrcode_VM8K2P.png"));
        QVERIFY(page.savePoster(poster, QSizeF(400, 600), QUrl::fromLocalFile(path)));
        QCOMPARE(service.toasts, QStringList({QStringLiteral("分享码保存成功")}));
        QImage saved;
        // Naming the format makes the load fail if the file holds anything but a PNG.
        QVERIFY(saved.load(path, "PNG"));
        QCOMPARE(saved.size(), QSize(400, 600));
        // Near the left edge at half height, a spot the QR code does not cover.
        QCOMPARE(saved.pixelColor(20, 300), QColor(200, 60, 60)); // the poster under it
        QCOMPARE(readQr(saved), store.shareUrl());
        // Nowhere to write: the failure toast.
        QVERIFY(!page.savePoster(poster, QSizeF(400, 600), QUrl::fromLocalFile(dir.filePath(QStringLiteral("no/such/dir/x.png")))));
        // A single entry: the successful save before it reported no error.
        QCOMPARE(service.errors, QStringList({QStringLiteral("分享码保存失败")}));
    }

    void inviteDialogSize() {
        const QSizeF box = InviteController::posterDialogSize(800, 1200, 1, 1920, 1080);
        const QSizeF ad = AdAlertController::fittedSize(800, 1200, 1, 1920, 1080);
        // Same width as the ad's box for the same arguments, and 70 higher. The expected value is
        // taken from the ad's own calculation, so a change to that fitting has to reach both
        // dialogs.
        QCOMPARE(box, QSizeF(ad.width(), ad.height() + 70));
    }
};

// The .moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header; its generated code has to be compiled where the class is visible.
VELMORO_TEST_MAIN(TestCommunity)
#include "tst_community.moc"
