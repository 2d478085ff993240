#pragma once
// The teacher role's home page: the way to the backend's teacher dashboard in the browser, hosting an offline exam,
// the whiteboard, the switch back to the student role, and the welcome tour again.

#include <QWidget>

class TeacherLandingScreen : public QWidget {
    Q_OBJECT
public:
    explicit TeacherLandingScreen(QWidget *parent = nullptr);

private:
    void openDashboard();
    void switchToStudent();
    void replayTour();
    void showSnack(const QString &text);
};
