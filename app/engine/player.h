#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace velmoro {

class VideoOutput;

// One playback engine player: exactly the operations the client needs. Times are milliseconds.
// Every notification fires only when its value changes.
class Player : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool completed READ completed NOTIFY completedChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(double rate READ rate NOTIFY rateChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    Q_PROPERTY(qint64 bufferedPosition READ bufferedPosition NOTIFY bufferedPositionChanged)
    Q_PROPERTY(QStringList playlist READ playlist NOTIFY playlistChanged)
public:
    using QObject::QObject;

    // Opens one URL as the whole playlist, playing at once or paused at the start; completes once
    // the medium is loaded or has failed (the failure also comes as `error`).
    virtual QCoro::Task<bool> open(const QString& url, bool play = true) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void playOrPause() { playing() ? pause() : play(); }
    // Unloads the medium: duration and position return to zero.
    virtual void stop() = 0;
    // Absolute; targets outside [0, duration] are taken as the start or the end.
    virtual void seek(qint64 positionMs) = 0;
    virtual void setRate(double rate) = 0;
    // 0 to 100.
    virtual void setVolume(double volume) = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    // Free space kept below the subtitles, in pixels of the video.
    virtual void setSubtitleBottomMargin(int) {}
    // The output this player draws into, created with the player.
    virtual VideoOutput* videoOutput() const { return nullptr; }

    bool playing() const { return m_playing; }
    bool completed() const { return m_completed; }
    qint64 position() const { return m_position; }
    qint64 duration() const { return m_duration; }
    double rate() const { return m_rate; }
    double volume() const { return m_volume; }
    bool buffering() const { return m_buffering; }
    qint64 bufferedPosition() const { return m_bufferedPosition; }
    QStringList playlist() const { return m_playlist; }

signals:
    void playingChanged(bool playing);
    void completedChanged(bool completed);
    void positionChanged(qint64 position);
    void durationChanged(qint64 duration);
    void rateChanged(double rate);
    void volumeChanged(double volume);
    void bufferingChanged(bool buffering);
    void bufferedPositionChanged(qint64 position);
    void playlistChanged(const QStringList& playlist);
    void error(const QString& text);

protected:
    // The one place state changes, so that notifications are change-only for every engine.
    void updatePlaying(bool v) { if (v != m_playing) { m_playing = v; emit playingChanged(v); } }
    void updateCompleted(bool v) { if (v != m_completed) { m_completed = v; emit completedChanged(v); } }
    void updatePosition(qint64 v) { if (v != m_position) { m_position = v; emit positionChanged(v); } }
    void updateDuration(qint64 v) { if (v != m_duration) { m_duration = v; emit durationChanged(v); } }
    void updateRate(double v) { if (v != m_rate) { m_rate = v; emit rateChanged(v); } }
    void updateVolume(double v) { if (v != m_volume) { m_volume = v; emit volumeChanged(v); } }
    void updateBuffering(bool v) { if (v != m_buffering) { m_buffering = v; emit bufferingChanged(v); } }
    void updateBufferedPosition(qint64 v) {
        if (v != m_bufferedPosition) { m_bufferedPosition = v; emit bufferedPositionChanged(v); }
    }
    void updatePlaylist(const QStringList& v) { if (v != m_playlist) { m_playlist = v; emit playlistChanged(v); } }

private:
    bool m_playing = false;
    bool m_completed = false;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    double m_rate = 1.0;
    double m_volume = 100.0;
    bool m_buffering = false;
    qint64 m_bufferedPosition = 0;
    QStringList m_playlist;
};

} // namespace velmoro
