#pragma once
// The student's main page: four tabs (Home, Review, Progress, Account) switched by a side rail on wide
// windows and a bottom bar on narrow ones, with the count of due review concepts on the Review tab.

#include "models/curriculum_models.h"
#include "services/review_service.h"
#include "store/value.h"
#include "ui/widget_key.h"
#include "widgets/navigation_bar.h"
#include "widgets/review_and_progress_tabs.h"
#include "widgets/spotlight_tour.h"

#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <optional>

class QStackedWidget;
class ScrollController;

class HomeShellScreen : public QWidget {
    Q_OBJECT
public:
    enum Tab { Home = 0, Review = 1, Progress = 2, Account = 3 };
    static constexpr int kRailMinWidth = 600;
    static constexpr int kScrollToTopMs = 350;

    explicit HomeShellScreen(const QString &studentName, QWidget *parent = nullptr);
    ~HomeShellScreen() override;

    int selectedIndex() const;
    // The tab bar's and the rail's selection action.
    void selectDestination(int index);
    // Starts a new review load; the views follow the newest one. Completes when it has settled.
    QCoro::Task<> refreshReview();
    static QCoro::Task<ReviewData> loadReviewData(QString studentName);

    bool isRailShown() const;
    // The count on the Review icon; none while it shows the plain icon.
    std::optional<int> reviewBadge() const;
    QWidget *tabPage(int index) const;
    NavigationBar *navigationBar() const { return m_bar; }
    ScrollController *scrollController(int index) const { return m_scrollControllers.value(index); }
    // The welcome tour while it shows; null before and after.
    SpotlightTour *tour() const { return m_tour; }
    QCoro::Task<> startReview(ReviewData data);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Back on top after a page above it closed (a lesson, a review): the Progress tab reads its figures
    // again, so they agree with the hub's.
    void showEvent(QShowEvent *event) override;

private:
    void layoutChrome();
    SpotlightTour *buildTour(QWidget *host);
    void finishTour();

    QString m_studentName;
    int m_reviewGeneration = 0;
    QMap<int, ScrollController *> m_scrollControllers;
    QStackedWidget *m_pages = nullptr;
    NavigationBar *m_bar = nullptr;
    QWidget *m_reviewTab = nullptr;
    QWidget *m_progressTab = nullptr;
    bool m_shownBefore = false;
    // The tour's targets inside the hub, in the hub's order: guided-learning banner, profile button,
    // "Featured technology" heading, "All subjects" heading, Code Playground card.
    WidgetKey m_tourKeys[5];
    QWidget *m_tourHost = nullptr;
    QPointer<SpotlightTour> m_tour;
};
