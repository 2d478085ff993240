#pragma once
// A full-page carousel of introduction pages on the brand colour: swipe or "Next" through them, with
// "Skip" at the top and the finish label on the last page's button.

#include "theme/palette.h"
#include <QIcon>
#include <QWidget>
#include <functional>

class QGraphicsOpacityEffect;
class QPushButton;
class QVariantAnimation;

struct TourPage {
    QIcon icon;
    QString title;
    QString body;
};

class TourCarousel : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kBrand = palette::kIndigo;
    static constexpr int kPageMs = 320;
    static constexpr int kSettleMs = 250;
    static constexpr int kSkipFadeMs = 200;
    static constexpr int kIndicatorMs = 250;
    // A drag this far (as a share of the width) turns the page.
    static constexpr double kSwipeShare = 0.2;

    TourCarousel(QList<TourPage> pages, std::function<void()> onDone, QString finishLabel, QWidget *parent = nullptr);

    int currentIndex() const { return m_index; }
    int pageCount() const { return int(m_pages.size()); }
    // Where the pages stand, in pages (1.5 = halfway between the second and the third).
    double position() const { return m_position; }
    QPushButton *mainButton() const { return m_main; }
    QPushButton *skipButton() const { return m_skip; }
    QWidget *pageWidget(int index) const;
    // Moves on one page, as the main button does before the last page.
    void animateToPage(int index, int durationMs);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setPosition(double position);
    void layoutPages();
    void updateChrome();
    void onMain();

    QList<TourPage> m_pages;
    std::function<void()> m_onDone;
    QString m_finishLabel;
    int m_index = 0;
    double m_position = 0;
    QWidget *m_viewport = nullptr;
    QList<QWidget *> m_pageWidgets;
    QWidget *m_indicators = nullptr;
    QPushButton *m_skip = nullptr;
    QPushButton *m_main = nullptr;
    QGraphicsOpacityEffect *m_skipOpacity = nullptr;
    QVariantAnimation *m_slide = nullptr;
    QVariantAnimation *m_skipFade = nullptr;
    bool m_dragging = false;
    double m_dragStartX = 0;
    double m_dragStartPosition = 0;
};
