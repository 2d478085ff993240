#pragma once
// What a locked exam shows before it starts: the lock, a word on what starting does, the field for the
// teacher's start code and "Start exam".

#include <QWidget>

#include <functional>

class QLineEdit;

class ExamStartGate : public QWidget {
public:
    // `begin` runs on "Start exam" and on Return in the field; the page checks the code.
    explicit ExamStartGate(std::function<void()> begin, QWidget *parent = nullptr);
    QLineEdit *codeField() const { return m_code; }

private:
    QLineEdit *m_code = nullptr;
};
