#pragma once

#include "common/apis/api_result.h"
#include "common/utils/registry.h"
#include "pages/player_core/player_core_controller.h"

#include <QQmlEngine>

namespace velmoro {

// The long-video page's controller: loads a long video's information, comments, episodes and
// their addresses; registered once, when the page is first built, and reused for every video.
// The base is named with its namespace: QML tooling reads the name as written.
class VideoPlayerController : public velmoro::PlayerCoreController, public Registered<VideoPlayerController> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Tiles of the page's episode grid: the widest name in 14-point text + 20, within 80…150.
    Q_PROPERTY(int episodeTileWidth READ episodeTileWidth NOTIFY playListChanged)
    // The video is in the user's collections (false while there is no collection store).
    Q_PROPERTY(bool collected READ collected NOTIFY collectedChanged)
public:
    // The service calls, replaceable by tests.
    struct Requests {
        std::function<QCoro::Task<ApiResult>(QString vodId)> vodInfo;
        std::function<QCoro::Task<ApiResult>(QString vodId)> comments;
        std::function<QCoro::Task<ApiResult>(QString vodId)> playList;
        std::function<QCoro::Task<ApiResult>(QString vodId, qint64 vurlId)> detail;
        std::function<QCoro::Task<ApiResult>(qint64 vurlId)> resources;
        // A detail carrying the viewer's own marks (time source 2) hands them to the skip settings.
        std::function<QCoro::Task<>(QString vodId, VideoPlayUrlDetail detail)> syncCustomMarks;
        std::function<QCoro::Task<ApiResult>(QString vodId, QString content)> addComment;
        // Whether the signed-in account is a real user (comment, collect).
        std::function<bool()> isUser;
        // Opens another video on this page.
        std::function<void(QVariantMap args)> openVideo;
    };

    // Not default-constructible on purpose: Qt 6.4 would then build the QML singleton with `new`
    // instead of asking `create` for the registered instance.
    explicit VideoPlayerController(PlayerFactory factory, QObject* parent = nullptr);
    static VideoPlayerController* create(QQmlEngine*, QJSEngine*);

    void setRequests(Requests requests);

    // Page layout rules.
    static int tileWidthFor(const QStringList& names);
    Q_INVOKABLE static int episodeColumns(qreal availableWidth, int tileWidth);
    Q_INVOKABLE static int sideColumnWidth(qreal pageWidth);
    int episodeTileWidth() const;

    // The text is the comment box's; the box empties when the comment is in.
    QCoro::Task<> sendComment(QString text);
    Q_INVOKABLE void onSendComment(const QString& text);
    Q_INVOKABLE void onCollect();
    bool collected() const;

Q_SIGNALS:
    void collectedChanged();

public:
    Q_INVOKABLE void onFeedback();

protected:
    QCoro::Task<> fetchVideoInfo() override;
    QCoro::Task<> fetchComment() override;
    QCoro::Task<> fetchPlayList() override;
    QCoro::Task<> fetchPlayUrlDetail() override;
    QCoro::Task<> fetchPlayUrlResource() override;
    int pipSource() const override;
    void openVideo(const QVariantMap& args) override;

private:
    void openSignIn();
    Requests m_requests;
    mutable QStringList m_tileNames;
    mutable int m_tileWidth = 80;
};

} // namespace velmoro
