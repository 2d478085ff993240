#pragma once
// Joining a teacher's class with the class code, and the classes joined or asked to join so far.

#include "models/class_exam_models.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

class JoinClassScreen : public QWidget {
    Q_OBJECT
public:
    explicit JoinClassScreen(QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isJoining() const { return m_joining; }
    const QList<JoinedClass> &classes() const { return m_classes; }
    QLineEdit *codeField() const { return m_code; }

    QCoro::Task<> refresh();
    QCoro::Task<> join();

signals:
    void refreshed();
    void joinFinished();

private:
    void showClasses();
    void showJoining();

    QList<JoinedClass> m_classes;
    bool m_loading = true;
    bool m_joining = false;
    QLineEdit *m_code = nullptr;
    QPushButton *m_joinButton = nullptr;
    QWidget *m_joinSpinner = nullptr;
    QVBoxLayout *m_classList = nullptr;
};
