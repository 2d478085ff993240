#pragma once
// The student's avatar button at the top of the home tab, marked while an update is known, and the profile
// menu it opens: who is here, signing in or out, and the ways to the account, the settings hub,
// certificates, help and the update check.

#include <QAbstractButton>
#include <QCoroTask>

#include <functional>

class StudentInitialsAvatar;
class UpdateBadge;

// Where the menu's rows lead; the page that shows the button hands them in, the menu pushes what it gets.
struct ProfileMenuRoutes {
    std::function<QWidget *()> signIn, account, profileSettings, certificates, help;
};

// Opens the menu sheet over the page `context`; completes when the sheet has closed and what was chosen
// has been started on that page's navigator.
QCoro::Task<> showStudentProfileMenu(QWidget *context, QString studentName, ProfileMenuRoutes routes);

class StudentProfileButton : public QAbstractButton {
    Q_OBJECT
public:
    StudentProfileButton(const QString &studentName, ProfileMenuRoutes routes, QWidget *parent = nullptr);
    UpdateBadge *badge() const { return m_badge; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_student;
    ProfileMenuRoutes m_routes;
    UpdateBadge *m_badge = nullptr;
};
