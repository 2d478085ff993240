#include "widgets/listen_controls.h"

#include "ui/snack_bar.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QStyle>

ListenPlayback::ListenPlayback(QWidget *owner)
    : QObject(owner)
    , m_owner(owner)
{
}

QCoro::Task<std::optional<NarrationEndReason>> ListenPlayback::play(QString id, QString text)
{
    setState(State::Playing);
    co_return co_await follow(NarrationService::speak(std::move(id), std::move(text)));
}

QCoro::Task<std::optional<NarrationEndReason>> ListenPlayback::resume(QString id)
{
    setState(State::Playing);
    co_return co_await follow(NarrationService::resume(std::move(id)));
}

void ListenPlayback::pause(const QString &id)
{
    NarrationService::pause(id);
    setState(State::Paused);
}

QCoro::Task<std::optional<NarrationEndReason>> ListenPlayback::follow(QCoro::Task<NarrationEndReason> call)
{
    QPointer<ListenPlayback> self(this);
    const quint64 token = ++m_call;
    const NarrationEndReason reason = co_await std::move(call);
    if (!self || !m_owner || token != m_call) co_return std::nullopt;
    setState(reason == NarrationEndReason::Paused ? State::Paused : State::Idle);
    if (reason == NarrationEndReason::Error && !NarrationService::lastError().isNull()) {
        if (SnackBarHost *snackBars = SnackBarHost::of(m_owner))
            snackBars->show(QStringLiteral("Could not play audio: ") + NarrationService::lastError());
    }
    co_return reason;
}

void ListenPlayback::setState(State state)
{
    if (state == m_state) return;
    m_state = state;
    emit stateChanged(state);
}

InlineListenIcon::InlineListenIcon(QString id, QString text, QWidget *parent)
    : QToolButton(parent)
    , m_id(std::move(id))
    , m_text(std::move(text))
    , m_playback(new ListenPlayback(this))
{
    setAutoRaise(true);
    setIconSize({20, 20});
    connect(this, &QToolButton::clicked, this, &InlineListenIcon::press);
    connect(m_playback, &ListenPlayback::stateChanged, this, &InlineListenIcon::showState);
    showState();
}

void InlineListenIcon::press()
{
    switch (m_playback->state()) {
    case ListenPlayback::State::Idle: ListenPlayback::detach(m_playback->play(m_id, m_text)); break;
    case ListenPlayback::State::Playing: m_playback->pause(m_id); break;
    case ListenPlayback::State::Paused: ListenPlayback::detach(m_playback->resume(m_id)); break;
    }
}

void InlineListenIcon::showState()
{
    switch (m_playback->state()) {
    case ListenPlayback::State::Idle:
        setIcon(style()->standardIcon(QStyle::SP_MediaVolume));
        setToolTip(QStringLiteral("Listen"));
        break;
    case ListenPlayback::State::Playing:
        setIcon(style()->standardIcon(QStyle::SP_MediaPause));
        setToolTip(QStringLiteral("Pause"));
        break;
    case ListenPlayback::State::Paused:
        setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
        setToolTip(QStringLiteral("Resume"));
        break;
    }
    setAccessibleName(toolTip());
}

NarrationSpeedButton::NarrationSpeedButton(QWidget *parent)
    : QToolButton(parent)
{
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    auto *menu = new QMenu(this);
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px; }"));
    auto *group = new QActionGroup(menu);
    for (NarrationSpeed speed : {NarrationSpeed::Slow, NarrationSpeed::Normal, NarrationSpeed::Fast}) {
        QAction *action = menu->addAction(longLabel(speed));
        action->setCheckable(true);
        action->setData(int(speed));
        group->addAction(action);
        connect(action, &QAction::triggered, this, [speed] { NarrationService::setSpeed(speed); });
    }
    setMenu(menu);
    connect(&NarrationService::speedNotifier(), &NarrationNotifierBase::changed, this, &NarrationSpeedButton::showSpeed);
    showSpeed();
}

QString NarrationSpeedButton::shortLabel(NarrationSpeed speed)
{
    switch (speed) {
    case NarrationSpeed::Slow: return QStringLiteral("0.75×");
    case NarrationSpeed::Fast: return QStringLiteral("1.25×");
    case NarrationSpeed::Normal: break;
    }
    return QStringLiteral("1×");
}

QString NarrationSpeedButton::longLabel(NarrationSpeed speed)
{
    switch (speed) {
    case NarrationSpeed::Slow: return QStringLiteral("Slow · 0.75×");
    case NarrationSpeed::Fast: return QStringLiteral("Fast · 1.25×");
    case NarrationSpeed::Normal: break;
    }
    return QStringLiteral("Normal · 1×");
}

void NarrationSpeedButton::showSpeed()
{
    const NarrationSpeed speed = NarrationService::speedNotifier().value();
    setText(shortLabel(speed));
    setToolTip(QStringLiteral("Narration speed: ") + longLabel(speed));
    for (QAction *action : menu()->actions()) action->setChecked(action->data().toInt() == int(speed));
}
