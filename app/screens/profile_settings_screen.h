#pragma once
// "Profile & settings": the student's avatar and name over every settings and information page of the
// app, in titled sections.

#include <QCoroTask>
#include <QWidget>

class ProfileSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProfileSettingsScreen(const QString &studentName, QWidget *parent = nullptr);

    // The version shown on the "About" row and in its box: the one installed.
    static QString versionText();
    QCoro::Task<> replayWelcomeTour();
    QCoro::Task<> showAbout();

private:
    void open(QWidget *page);
    QString m_student;
};
