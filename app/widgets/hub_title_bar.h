#pragma once
// The hub's pinned title bar: the greeting's own gradient while the page is at its top, solid indigo once
// the header has scrolled away under it. It is opaque all the way, so the greeting passes under its title.

#include "widgets/student_profile_button.h"

#include <QPointer>
#include <QWidget>

class WidgetKey;

class HubTitleBar : public QWidget {
public:
    // `greeting` is the card whose background shows through; the profile button's rows lead along `routes`.
    HubTitleBar(const QString &student, ProfileMenuRoutes routes, WidgetKey *profileKey, const QWidget *greeting, QWidget *parent);
    // 0 while the greeting shows through, 1 once the bar is solid.
    void setSolidity(double solidity);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPointer<const QWidget> m_greeting;
    double m_solidity = 0;
};
