#pragma once
// The root navigator's first page: decides afresh, each time it is made, where this start begins (the
// teacher's tour or pages, the student's welcome page or the role choice) and shows that page.

#include <QWidget>

class RoleGate : public QWidget {
    Q_OBJECT
public:
    enum class Destination { TeacherLanding, TeacherTour, Welcome, RoleChoice };

    // From the stored role, the stored student name and the hosted-auth sign-in.
    static Destination decide();
    static QWidget *pageFor(Destination destination);

    explicit RoleGate(QWidget *parent = nullptr);
    QWidget *page() const { return m_page; }

private:
    QWidget *m_page = nullptr;
};
