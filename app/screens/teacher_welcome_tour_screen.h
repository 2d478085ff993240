#pragma once
// The teacher's first-run carousel of four pages before the teacher landing page; seen once.

#include <QWidget>

class TourCarousel;

class TeacherWelcomeTourScreen : public QWidget {
    Q_OBJECT
public:
    explicit TeacherWelcomeTourScreen(QWidget *parent = nullptr);
    TourCarousel *carousel() const { return m_carousel; }

private:
    void finish();
    TourCarousel *m_carousel = nullptr;
};
