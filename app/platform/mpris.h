#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>
#include <memory>

namespace velmoro {

class MediaSession;

// The client on the session bus as an MPRIS2 media player ("org.mpris.MediaPlayer2.velmoro"),
// so that media keys, panels and playerctl see and control the active player.
class Mpris : public QObject {
    Q_OBJECT
public:
    static inline const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.velmoro");
    static inline const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

    // Registers on `bus`; nothing (a null pointer) when no bus answers or the object cannot be
    // exported. A second running client takes an instance name, as MPRIS asks.
    static std::unique_ptr<Mpris> start(MediaSession& session, const QDBusConnection& bus);
    // The session bus, when one answers.
    static std::unique_ptr<Mpris> startOnSessionBus(MediaSession& session);
    ~Mpris() override;

    QString serviceName() const { return m_service; }
    MediaSession& session() const { return m_session; }
    QVariantMap metadata() const;

private:
    Mpris(MediaSession& session, const QDBusConnection& bus);
    void propertiesChanged(const QString& interface, const QVariantMap& changed);

    MediaSession& m_session;
    QDBusConnection m_bus;
    QString m_service;
};

class MprisRoot : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRoot(Mpris* parent);
    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Velmoro"); }
    QString desktopEntry() const { return QStringLiteral("io.velmoro.Media"); }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }
public Q_SLOTS:
    void Raise();
    void Quit();
};

class MprisPlayer : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit MprisPlayer(Mpris* parent);
    QString playbackStatus() const;
    double rate() const;
    // The speed is chosen in the player's own menu; the desktop sees it but does not set it.
    void setRate(double) {}
    double minimumRate() const { return 0.5; }
    double maximumRate() const { return 3.0; }
    QVariantMap metadata() const;
    double volume() const { return 1.0; }
    void setVolume(double) {}
    qlonglong position() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;
    bool canControl() const { return true; }
public Q_SLOTS:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offsetUs);
    void SetPosition(const QDBusObjectPath& trackId, qlonglong positionUs);
    void OpenUri(const QString&) {}
Q_SIGNALS:
    void Seeked(qlonglong positionUs);

private:
    Mpris* m_mpris;
};

} // namespace velmoro
