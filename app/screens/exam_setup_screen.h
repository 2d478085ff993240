#pragma once
// The teacher's form for this device's exam codes: the start code students type to begin an assessment
// and the exit code that releases a student early. The exit code is never shown; while one is set, the
// form opens only for someone who types it (one that cannot be read guards nothing).

#include <QCoroTask>
#include <QWidget>

class AppBar;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

class ExamSetupScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxCodeLength = 12;

    explicit ExamSetupScreen(QWidget *parent = nullptr);

    // Letters and digits only, at most 12; the cursor stays after what was typed.
    static QString filteredCode(const QString &text);

    QLineEdit *startField() const { return m_startField; }
    QLineEdit *exitField() const { return m_exitField; }
    QLineEdit *unlockField() const { return m_unlockField; }
    bool isUnlocked() const;

private:
    QWidget *buildUnlock();
    QWidget *buildForm();
    QLineEdit *codeField(const QString &label, const QString &hint, const QString &name);
    QCoro::Task<> unlock();
    QCoro::Task<> save(bool turnOffExit);

    AppBar *m_appBar = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_form = nullptr;
    QLineEdit *m_unlockField = nullptr;
    QLineEdit *m_startField = nullptr;
    QLineEdit *m_exitField = nullptr;
    QLabel *m_exitState = nullptr;
    QPushButton *m_turnOff = nullptr;
    bool m_checking = false;
    bool m_saving = false;
};
