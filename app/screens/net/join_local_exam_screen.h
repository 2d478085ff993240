#pragma once
// The student's way into an exam a teacher's machine hosts on the local network: find the host or type its
// address, enter the session code, connect, pick one's own name from the class roster, and sit the exam,
// whose answers go back to that host.

#include "models/lan_models.h"
#include "services/net/lan_discovery.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class JoinLocalExamScreen : public QWidget {
    Q_OBJECT
public:
    explicit JoinLocalExamScreen(QWidget *parent = nullptr);

    QCoro::Task<> findHosts();
    QCoro::Task<> connectToHost();
    QCoro::Task<> startAs(RosterStudent student);

signals:
    // A find, a connect or a start ran to its end (a start: once the exam is open or refused).
    void stepFinished();

private:
    QString address() const;
    QString code() const;
    void refreshBusy();
    void refreshHosts();
    void refreshRoster();
    void showSnack(const QString &text);

    QLineEdit *m_addressField = nullptr;
    QLineEdit *m_codeField = nullptr;
    bool m_connecting = false;
    bool m_searching = false;
    QList<DiscoveredHost> m_hosts;
    std::optional<QString> m_subject;
    std::optional<QString> m_title;
    QList<RosterStudent> m_roster;

    QPushButton *m_findButton = nullptr;
    QWidget *m_findSpinner = nullptr;
    QPushButton *m_connectButton = nullptr;
    QWidget *m_connectSpinner = nullptr;
    QVBoxLayout *m_hostList = nullptr;
    QWidget *m_rosterPart = nullptr;
    QLabel *m_examLabel = nullptr;
    QVBoxLayout *m_rosterList = nullptr;
};
