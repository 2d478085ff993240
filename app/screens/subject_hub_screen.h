#pragma once
// The student's home page: a greeting, today's goals, the subjects with their progress, and the ways
// into a subject. While open it loads the progress (then checks for a new certificate), offers the
// day's lucky dip once, and asks every half hour whether a newer version of the app is out.

#include "helpers/subject_progress.h"
#include "ui/scroll_controller.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>

class ConfettiBurst;
struct AvailableUpdate;
struct ExamsSectionRoutes;
struct ProfileMenuRoutes;
class QTimer;
class ContinueLearningCard;
class GreetingCard;
class HubGrid;
class HubTitleBar;
class PullToRefresh;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class WidgetKey;

// The hub's controls that the home tour points at; each key given is attached to its control.
struct HubTourKeys {
    WidgetKey *guidedLearningBanner = nullptr;
    WidgetKey *profileButton = nullptr;
    WidgetKey *featuredHeading = nullptr;
    WidgetKey *allSubjectsHeading = nullptr;
    WidgetKey *codePlaygroundCard = nullptr;
};

class SubjectSelectionScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTitleBarHeight = 56;
    static constexpr int kExpandedHeight = 252;
    static constexpr int kMaxContentWidth = 1120;
    static constexpr int kSideGap = 20;
    static constexpr int kTopGap = 16;
    static constexpr int kBottomGapWithResume = 96;
    static constexpr int kBottomGap = 20;
    static constexpr int kUpdateCheckIntervalMs = 1800 * 1000;

    // Without a controller the page keeps one of its own.
    SubjectSelectionScreen(const QString &studentName, ScrollController *controller = nullptr,
                           const HubTourKeys &keys = {}, QWidget *parent = nullptr);
    ~SubjectSelectionScreen() override;

    // The home shell hands over another controller: the page leaves the old one (and deletes it when
    // it was its own) and follows the new one.
    void setScrollController(ScrollController *controller);
    ScrollController *scrollController() const { return m_controller; }

    // Loads every subject's progress, shows it, then checks for a new certificate; a pull waits for it.
    QCoro::Task<> loadProgress();

    // Where the page's widgets lead: the profile menu's rows, and the exams section's exams.
    static ProfileMenuRoutes profileMenuRoutes(const QString &studentName);
    static ExamsSectionRoutes examsRoutes();

    // The sum of the student's points over the six catalogue subjects, as of now.
    qint64 totalXp() const;

    QScrollArea *scrollArea() const { return m_scroll; }
    PullToRefresh *pullToRefresh() const { return m_pull; }
    GreetingCard *greetingCard() const { return m_greeting; }
    HubGrid *featuredGrid() const { return m_featuredGrid; }
    HubGrid *subjectsGrid() const { return m_subjectsGrid; }
    ConfettiBurst *confetti() const { return m_confetti; }
    ContinueLearningCard *continueCard() const { return m_continueCard; }
    // Shown while there is a lesson to resume and the continue card has scrolled up under the title bar.
    QPushButton *continueButton() const { return m_continueButton; }
    QWidget *codePlaygroundCard() const { return m_codePlaygroundCard; }
    bool progressLoaded() const { return m_progressLoaded; }
    // "Version <latest> is available" under the title bar, once per hub while an update is known.
    QWidget *updateBanner() const { return m_updateBanner; }
    QTimer *updateTimer() const { return m_updateTimer; }
    // Asks the backend now; the banner, and the dialog when it is due and this page is in front.
    QCoro::Task<> checkForUpdate();
    static void resetUpdateBannerForTesting();
    // The title bar's height now: 252 at the top, shrinking as the header scrolls away, never below 56.
    int titleBarExtent() const;
    int bottomGap() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildPage(const HubTourKeys &keys);
    QWidget *subjectTile(const QString &subject, int entranceStep);
    void showProgress();
    void refreshHeader();
    void placeOverlays();
    void followScrolling();
    void updateContinueButton();
    QCoro::Task<> continueLearning();
    QCoro::Task<> openBasicTrack();
    QCoro::Task<> openCodePlayground();
    QCoro::Task<> openGuidedLearning();
    void afterReturning();
    QCoro::Task<> checkCertificates(QList<std::pair<QString, SubjectProgress>> progress);
    QCoro::Task<> luckyDip();
    void startUpdateChecks();
    void showUpdateBanner(const AvailableUpdate &update);
    QCoro::Task<> openSubject(QString subject);

    QString m_student;
    QList<std::pair<QString, SubjectProgress>> m_progress;
    bool m_progressLoaded = false;
    std::optional<ResumeInfo> m_resume;
    QPointer<ScrollController> m_controller;
    bool m_ownsController = false;
    bool m_luckyDipStarted = false;

    QScrollArea *m_scroll = nullptr;
    PullToRefresh *m_pull = nullptr;
    HubTitleBar *m_titleBar = nullptr;
    GreetingCard *m_greeting = nullptr;
    QVBoxLayout *m_column = nullptr;
    QHBoxLayout *m_centre = nullptr;
    HubGrid *m_featuredGrid = nullptr;
    HubGrid *m_subjectsGrid = nullptr;
    ConfettiBurst *m_confetti = nullptr;
    ContinueLearningCard *m_continueCard = nullptr;
    QPushButton *m_continueButton = nullptr;
    bool m_continueButtonVisible = false;
    QWidget *m_codePlaygroundCard = nullptr;
    QTimer *m_updateTimer = nullptr;
    QPointer<QWidget> m_updateBanner;
    bool m_updateBannerShown = false;
};
