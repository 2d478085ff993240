/*
 * Drives listen buttons through an idle, playing and paused cycle on top of NarrationService, and
 * offers a picker for the narration speed. ListenPlayback holds each control's own state: play and
 * resume set Playing first, then hand the service's task to follow, which waits for the end reason
 * and maps it back to Paused or Idle, while pause calls the service and sets Paused at once. A
 * call counter makes sure only the most recent call's ending counts. InlineListenIcon maps its
 * clicks onto that cycle and redraws from stateChanged. NarrationSpeedButton writes the chosen
 * speed to the service and redraws from the service's speed notifier, so each button also mirrors
 * a change made elsewhere.
 */
#include "widgets/listen_controls.h"

#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "ui/snack_bar.h"
#include "ui/tinted_icon.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QStyle>

namespace {
const QString kVolumeIcon = QStringLiteral(":/icons/tutor/volume.svg");
}

// Idle has no case of its own, so it falls through to the shared volume icon with "Listen". Any
// value outside the three cases also gets that face.
ListenPlayback::Face ListenPlayback::faceOf(State state)
{
    switch (state) {
    case State::Playing: return {QStringLiteral(":/icons/pause_circle.svg"), QStringLiteral("Pause")};
    case State::Paused: return {QStringLiteral(":/icons/play_circle.svg"), QStringLiteral("Resume")};
    case State::Idle: break;
    }
    return {kVolumeIcon, QStringLiteral("Listen")};
}

// The QObject parent ties this object's lifetime to the owner. m_owner is also held in a QPointer,
// so follow can tell when the owner is gone.
ListenPlayback::ListenPlayback(QWidget *owner)
    : QObject(owner)
    , m_owner(owner)
{
}

// The state turns Playing before the service is asked to speak, so the control shows Pause while
// the call is still running.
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

// Unlike play and resume, pause does not wait for anything and sets Paused right away. If the
// running call later ends with reason Paused, follow's setState finds no change and emits nothing.
void ListenPlayback::pause(const QString &id)
{
    NarrationService::pause(id);
    setState(State::Paused);
}

// Each call takes a fresh token from m_call, and state is touched on return only if this object
// and its owner still exist and no newer call has raised the counter. For example, play takes
// token 1 and a restart's play takes token 2. When the first call comes back stopped, 1 != 2, so
// it answers nullopt and leaves Playing alone.
QCoro::Task<std::optional<NarrationEndReason>> ListenPlayback::follow(QCoro::Task<NarrationEndReason> call)
{
    // The object can be destroyed while the coroutine is suspended, so liveness is checked through
    // a guarded pointer rather than through this.
    QPointer<ListenPlayback> self(this);
    const quint64 token = ++m_call;
    const NarrationEndReason reason = co_await std::move(call);
    if (!self || !m_owner || token != m_call) co_return std::nullopt;
    // Every reason other than Paused, Completed and Error included, returns the control to Idle.
    setState(reason == NarrationEndReason::Paused ? State::Paused : State::Idle);
    // An error is shown only when the service has an error text, and only if a snack bar host can
    // be found from the owner.
    if (reason == NarrationEndReason::Error && !NarrationService::lastError().isNull()) {
        if (SnackBarHost *snackBars = SnackBarHost::of(m_owner))
            snackBars->show(QStringLiteral("Could not play audio: ") + NarrationService::lastError());
    }
    co_return reason;
}

// Emits only on a real change, so setting the same state again causes no redraw.
void ListenPlayback::setState(State state)
{
    if (state == m_state) return;
    m_state = state;
    emit stateChanged(state);
}

// The playback starts Idle and emits nothing until its first change, so showState is called once
// directly to paint the first face.
InlineListenIcon::InlineListenIcon(QString id, QString text, QWidget *parent)
    : IconButton(kVolumeIcon, QStringLiteral("Listen"), 20, parent)
    , m_id(std::move(id))
    , m_text(std::move(text))
    , m_playback(new ListenPlayback(this))
{
    connect(this, &QToolButton::clicked, this, &InlineListenIcon::press);
    connect(m_playback, &ListenPlayback::stateChanged, this, &InlineListenIcon::showState);
    showState();
}

// Clicks walk the cycle: idle reads m_text, playing pauses, and paused resumes. The returned tasks
// are detached, so the click handler returns at once.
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
    const ListenPlayback::Face face = ListenPlayback::faceOf(m_playback->state());
    setIconResource(face.icon);
    setName(face.label);
}

NarrationSpeedButton::NarrationSpeedButton(QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("narrationSpeedButton"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // InstantPopup opens the speed menu on any click on the button.
    setPopupMode(QToolButton::InstantPopup);
    setCursor(Qt::PointingHandCursor);
    setIconSize({18, 18});
    followLook(this, [this] { setIcon(QIcon(tintedIcon(QIcon(QStringLiteral(":/icons/speed.svg")), 18, viewScheme().primary, devicePixelRatioF()))); });
    // An outlined pill in the look's colours, without the platform's menu arrow.
    styleFromLook(this, [] { return QStringLiteral("QToolButton#narrationSpeedButton { color: %1; background: transparent; border: 1px solid %2;"
                                 " border-radius: 16px; padding: 4px 12px; font-weight: 700; }"
                                 "QToolButton#narrationSpeedButton:hover { background: %3; }"
                                 "QToolButton#narrationSpeedButton::menu-indicator { image: none; width: 0; }")
                      .arg(viewScheme().primary.name(), viewScheme().outline.name(), QColor(viewScheme().primary.red(), viewScheme().primary.green(), viewScheme().primary.blue(), 20).name(QColor::HexArgb)); });
    // The actions sit in an exclusive QActionGroup, so checking one unchecks the others. Each
    // action stores its speed as an int in data, which lets showSpeed find the matching action.
    auto *menu = new QMenu(this);
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px; }"));
    auto *group = new QActionGroup(menu);
    for (NarrationSpeed speed : {NarrationSpeed::Slow, NarrationSpeed::Normal, NarrationSpeed::Fast}) {
        QAction *action = menu->addAction(longLabel(speed));
        action->setCheckable(true);
        action->setData(int(speed));
        group->addAction(action);
        // Choosing an action only tells the service. The label and the check mark follow from the
        // notifier's changed signal, not from the click itself.
        connect(action, &QAction::triggered, this, [speed] { NarrationService::setSpeed(speed); });
    }
    setMenu(menu);
    connect(&NarrationService::speedNotifier(), &NarrationNotifierBase::changed, this, &NarrationSpeedButton::showSpeed);
    showSpeed();
}

// Normal, and any value not listed, falls through to "1×".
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

// Reads the service's current speed rather than a stored copy and checks the matching action. A
// speed set from another button is therefore mirrored here too.
void NarrationSpeedButton::showSpeed()
{
    const NarrationSpeed speed = NarrationService::speedNotifier().value();
    setText(shortLabel(speed));
    setToolTip(QStringLiteral("Narration speed: ") + longLabel(speed));
    for (QAction *action : menu()->actions()) action->setChecked(action->data().toInt() == int(speed));
}
