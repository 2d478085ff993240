#pragma once
// The full-window PIN entry the app lock lays over everything; not a page of the navigator, so no
// navigation removes it, only the right PIN.

#include <QCoroTask>
#include <QWidget>

class PinField;
class QLabel;
class QPushButton;
class QTimer;

class LockScreen : public QWidget {
    Q_OBJECT
public:
    explicit LockScreen(QWidget *parent = nullptr);

    PinField *pinField() const { return m_field; }
    QPushButton *unlockButton() const { return m_unlock; }
    // "Wrong PIN. Try again." while the last try was wrong; the wait after too many wrong tries.
    QLabel *errorLabel() const { return m_error; }
    QLabel *waitLabel() const { return m_wait; }
    // Checks the typed PIN; a press while one is checked is ignored.
    void submit();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QCoro::Task<> check(QString pin);
    void followWait();

    PinField *m_field = nullptr;
    QPushButton *m_unlock = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_wait = nullptr;
    QTimer *m_waitTimer = nullptr;
    bool m_checking = false;
};
