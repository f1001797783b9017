#pragma once

#include "common/models/video.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <functional>
#include <optional>

namespace velmoro {

class PlayerCoreController;
class Player;

// Openings and endings of a player page: the jumps over them (by themselves when the viewer's
// auto-skip preference is on), the viewer's own marks for a whole video, and the five prompts
// above the seek bar. Attached to one player core; reads its episode and engine.
class PlayerSkip : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of a player controller")
    Q_PROPERTY(bool openingPromptShown READ openingPromptShown NOTIFY promptsChanged)
    Q_PROPERTY(bool nextPromptShown READ nextPromptShown NOTIFY promptsChanged)
    Q_PROPERTY(bool customOpeningPromptShown READ customOpeningPromptShown NOTIFY promptsChanged)
    Q_PROPERTY(bool customEndingPromptShown READ customEndingPromptShown NOTIFY promptsChanged)
    Q_PROPERTY(bool resetPromptShown READ resetPromptShown NOTIFY promptsChanged)
    // The custom prompts' texts, with the position in them.
    Q_PROPERTY(QString customOpeningText READ customOpeningText NOTIFY promptsChanged)
    Q_PROPERTY(QString customEndingText READ customEndingText NOTIFY promptsChanged)
public:
    static constexpr qint64 kCustomWindowMs = 300 * 1000;

    // What it reaches outside the player; every member has a working default.
    struct Environment {
        std::function<bool()> autoSkip;
        // The video's own marks (seconds; zero: not set).
        std::function<SkipTag(const QString& vodId)> customMarks;
        std::function<QCoro::Task<>(QString vodId, qint64 seconds)> setCustomOpening;
        std::function<QCoro::Task<>(QString vodId, qint64 seconds)> setCustomEnding;
        std::function<QCoro::Task<>(QString vodId)> removeCustomMarks;
    };

    explicit PlayerSkip(PlayerCoreController& core);
    void setEnvironment(Environment env);

    // Jumps over the opening / to the end of the episode; nothing without a mark.
    Q_INVOKABLE void skipOpening();
    Q_INVOKABLE void skipEnding();
    Q_INVOKABLE void playNext();
    // The viewer's marks for every episode of the video, from the prompts.
    QCoro::Task<> customSkipOpeningSetting(qint64 positionMs);
    QCoro::Task<> customSkipEndingSetting(qint64 positionMs);
    QCoro::Task<> customSkipReset();
    Q_INVOKABLE void setCustomOpeningHere();
    Q_INVOKABLE void setCustomEndingHere();
    Q_INVOKABLE void resetCustomMarks();
    // The viewer dragged the seek bar: the custom prompts are offered for this episode.
    Q_INVOKABLE void offerCustomMarks();

    bool openingPromptShown() const { return m_shown.opening; }
    bool nextPromptShown() const { return m_shown.next; }
    bool customOpeningPromptShown() const { return m_shown.customOpening; }
    bool customEndingPromptShown() const { return m_shown.customEnding; }
    bool resetPromptShown() const { return m_shown.reset; }
    QString customOpeningText() const { return m_customOpeningText; }
    QString customEndingText() const { return m_customEndingText; }

    // Prompt times: total minutes and seconds; HH:MM:SS from an hour on.
    static QString minutesSeconds(qint64 ms);
    static QString hoursMinutesSeconds(qint64 ms);

Q_SIGNALS:
    void promptsChanged();

private:
    struct Shown {
        bool opening = false, next = false, customOpening = false, customEnding = false, reset = false;
        bool operator==(const Shown&) const = default;
    };
    // Decided once per episode: service prompts when its detail is known, custom ones at the
    // first drag.
    struct Qualified {
        std::optional<bool> opening, next, custom, reset;
    };

    void subscribe(Player* player);
    void onPosition(qint64 ms);
    void autoSkipStep(qint64 p, qint64 d);
    void onEpisodeChanged();
    void refreshPrompts();
    bool hasEpisodeId() const;
    SkipTag customMarks() const;
    bool customMarksExist() const;
    bool customAllowed() const;

    PlayerCoreController& m_core;
    Environment m_env;
    qint64 m_episodeId = 0;
    Qualified m_qualified;
    Shown m_shown;
    QString m_customOpeningText;
    QString m_customEndingText;
};

} // namespace velmoro
