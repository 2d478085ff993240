#pragma once
// Listen controls: the play state that every listen button keeps, the inline listen icon for short
// texts, and the narration speed button.

#include "services/narration_service.h"
#include "ui/buttons.h"

#include <QPointer>
#include <QToolButton>

#include <optional>

// The listen, pause and resume cycle of one control, kept apart from the service's own state.
// Only the control's latest call may move its state: a restart or a new paragraph must not be
// undone when the call it replaced comes back "stopped".
class ListenPlayback : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Playing, Paused };
    Q_ENUM(State)

    // The owner bounds the lifetime; a failure shows in the snack bar of the owner's navigator.
    explicit ListenPlayback(QWidget *owner);
    State state() const { return m_state; }

    // What a listen control shows in a state: its icon of the app's set and its label.
    struct Face {
        QString icon;
        QString label;
    };
    static Face faceOf(State state);

    // Each answers the reason the narration ended, or nullopt when a later call or the owner's end
    // made it moot; the state has then been handled already.
    QCoro::Task<std::optional<NarrationEndReason>> play(QString id, QString text);
    QCoro::Task<std::optional<NarrationEndReason>> resume(QString id);
    void pause(const QString &id);

    // Starts a call without waiting for it; the calls never throw.
    template<typename T>
    static void detach(QCoro::Task<T> &&task)
    {
        [[maybe_unused]] auto running = std::move(task);
    }

Q_SIGNALS:
    void stateChanged(ListenPlayback::State state);

private:
    QCoro::Task<std::optional<NarrationEndReason>> follow(QCoro::Task<NarrationEndReason> call);
    void setState(State state);

    QPointer<QWidget> m_owner;
    State m_state = State::Idle;
    quint64 m_call = 0;
};

// Reads one short text aloud: "Listen", then "Pause" while it plays and "Resume" once paused.
class InlineListenIcon : public IconButton {
    Q_OBJECT
public:
    InlineListenIcon(QString id, QString text, QWidget *parent = nullptr);
    ListenPlayback::State playState() const { return m_playback->state(); }

private:
    void press();
    void showState();

    QString m_id;
    QString m_text;
    ListenPlayback *m_playback;
};

// Shows the narration speed and changes it for every narration.
class NarrationSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit NarrationSpeedButton(QWidget *parent = nullptr);

    static QString shortLabel(NarrationSpeed speed);
    static QString longLabel(NarrationSpeed speed);

private:
    void showSpeed();
};
