#pragma once

#include "pages/video_player/video_player_controller.h"

#include <QQmlEngine>

namespace velmoro {

// The short-drama player page's controller: the long-video page's behaviour in an instance of
// its own, so that opening a full drama leaves the long-video page as it was. It differs only
// in its picture-in-picture source and in opening other videos on its own page.
class ShortPlayerController : public velmoro::VideoPlayerController, public Registered<ShortPlayerController> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using Registered<ShortPlayerController>::to;
    using Registered<ShortPlayerController>::isRegistered;

    explicit ShortPlayerController(PlayerFactory factory, QObject* parent = nullptr);
    static ShortPlayerController* create(QQmlEngine*, QJSEngine*);

protected:
    int pipSource() const override;
    void openVideo(const QVariantMap& args) override;
};

} // namespace velmoro
