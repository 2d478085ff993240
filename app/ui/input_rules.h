#pragma once
// Where the user's presses go, decided for the whole application in one place and in one order. One filter on
// the application, installed as the application object is made, applies these rules to every event a widget or
// window gets, first to last:
//  1. A press during a page slide is acted on, never lost (the Navigator, while it slides or holds a press it
//     sent on): it goes where the user aimed; the copy sent there passes the next rules as the press it copies.
//  2. The second press of a double press, and its release, reach only the widget that took the first: when the
//     first closed its page, the page beneath is never pressed.
//  3. Scroll anchors keep what the user points at in place on screen; they watch what got through and never
//     take an event.
// A filter that a page itself puts on the application (a lesson's swipe, pull to refresh) sees events first.

class QEvent;
class QMouseEvent;
class QObject;
class QWidget;

// Rule 1's part: answers whether it took the event (sending it on with InputRules::deliverCopy).
class PressRedirect {
public:
    virtual ~PressRedirect() = default;
    virtual bool redirectPress(QObject *receiver, QMouseEvent *event) = 0;
};

// Rule 3's part: sees every event that got through the press rules.
class InputWatcher {
public:
    virtual ~InputWatcher() = default;
    virtual void watch(QObject *receiver, QEvent *event) = 0;
};

namespace InputRules {
void addRedirect(PressRedirect *redirect);
void removeRedirect(PressRedirect *redirect);
void addWatcher(InputWatcher *watcher);
void removeWatcher(InputWatcher *watcher);
// Sends a copy of `event` to `target` at the same point on screen, passed on to its parents as any press is;
// the second-press rule judges it where it arrives, as the event it copies. Answers whether a widget took it.
bool deliverCopy(QWidget *target, QMouseEvent *event);
} // namespace InputRules
