#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <coroutine>

namespace velmoro {

// The vertical position of a swipe view of equal pages, one per clip: what the view's drags
// and wheel move, and what the short player core reads. It lives in C++ so that the whole
// swipe algorithm runs without a window; the view only reports its height and the pointer.
class ShortScrollModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the short player core")
    Q_PROPERTY(double offset READ offset NOTIFY offsetChanged)
    Q_PROPERTY(double viewportHeight READ viewportHeight NOTIFY viewportHeightChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageCountChanged)
public:
    explicit ShortScrollModel(QObject* parent = nullptr);
    ~ShortScrollModel() override;

    double offset() const { return m_offset; }
    double viewportHeight() const { return m_viewportHeight; }
    int pageCount() const { return m_pageCount; }
    // A view gave the pages a height: until then there is no scroll range.
    bool hasExtents() const { return m_viewportHeight > 0; }
    bool attached() const { return hasExtents(); }
    double maxOffset() const;
    // An animated move is running (its changes are no user scrolling).
    bool animating() const { return m_animation.state() == QAbstractAnimation::Running; }

    // The view's height; a new height keeps the page that was shown.
    Q_INVOKABLE void setViewportHeight(double height);
    void setPageCount(int count);

    // A drag of the view by `delta` pixels (positive: the content follows the pointer down).
    Q_INVOKABLE void dragBy(double delta);
    // Goes to `offset` at once; a running animation stops there.
    void jumpTo(double offset);
    void jumpToPage(int page) { jumpTo(page * m_viewportHeight); }
    // 300 ms ease-out cubic by default; completes when the move ended or was interrupted.
    QCoro::Task<> animateTo(double offset, int durationMs = 300);
    // Ends a running animation where it is.
    void stop();

Q_SIGNALS:
    // Every change of the position, whatever moved it.
    void offsetChanged();
    void viewportHeightChanged();
    void pageCountChanged();

private:
    struct AnimationEnd {
        ShortScrollModel* model;
        bool await_ready() const noexcept { return !model->animating(); }
        void await_suspend(std::coroutine_handle<> h) { model->m_waiting.append(h); }
        void await_resume() const noexcept {}
    };
    void setOffset(double offset);
    void releaseWaiting();

    double m_offset = 0;
    double m_viewportHeight = 0;
    int m_pageCount = 0;
    QVariantAnimation m_animation;
    QList<std::coroutine_handle<>> m_waiting;
};

} // namespace velmoro
