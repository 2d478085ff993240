#pragma once
// Haptic feedback: desktops have none, so these are hooks that only record what was asked (tests read it).

#include <QList>

class Haptics {
public:
    enum class Kind { SelectionClick, LightImpact, MediumImpact, HeavyImpact, Vibrate };

    static void selectionClick() { record(Kind::SelectionClick); }
    static void lightImpact() { record(Kind::LightImpact); }
    static void mediumImpact() { record(Kind::MediumImpact); }
    static void heavyImpact() { record(Kind::HeavyImpact); }
    static void vibrate() { record(Kind::Vibrate); }

    static const QList<Kind> &requested();
    static void resetForTesting();

private:
    static void record(Kind kind);
};
