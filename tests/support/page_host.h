#pragma once
// A shown window holding the root navigator, for screen tests: pages slide in at once.

#include "support/motion.h"
#include "ui/navigator.h"

#include <QWidget>

class PageHost {
public:
    explicit PageHost(QSize size = QSize(1000, 700));
    ~PageHost();

    Navigator *navigator() const { return m_navigator; }
    QWidget *window() { return &m_window; }
    template<typename Page>
    Page *current() const { return qobject_cast<Page *>(m_navigator->currentPage()); }
    // Lets started steps and queued route completions run.
    void settle();

private:
    MotionSetting m_still{true};
    QWidget m_window;
    Navigator *m_navigator = nullptr;
};
