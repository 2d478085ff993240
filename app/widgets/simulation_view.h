#pragma once
// An HTML activity inside a scrolling lesson page: an inline frame that can move to a full-screen page
// and back without reloading, or, on a small window, a card that opens the activity on a page of its own.

#include "widgets/simulation_view_parts.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>

class QFrame;
class QPushButton;
class QStackedLayout;

class SimulationView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kInlineMinShortestSide = 600;

    SimulationView(QString file, QString title, QString lessonId = {}, QString subject = {}, QWidget *parent = nullptr);
    ~SimulationView() override;

    // The page the launcher opens for a fresh run of the activity. The activity page registers itself here
    // as the library loads, so this view names no page.
    using ActivityPage = std::function<QWidget *(const QString &file, const QString &title, const QString &lessonId,
                                                 const QString &subject)>;
    static void setActivityPage(ActivityPage page);

    // The inline frame's height for a window of this size.
    static int frameHeight(QSize window);
    static bool showsInlineFrame(QSize window);

    QString file() const { return m_file; }
    QString title() const { return m_title; }
    // Empty when the activity is only for looking: nothing is recorded for a lesson.
    QString lessonId() const { return m_lessonId; }
    QString subject() const { return m_subject; }
    bool isExpanded() const { return m_expanded; }
    bool isLauncher() const { return m_launcher != nullptr; }
    // The frame with its running page, made now if it is still to come; null in the launcher form.
    SimulationPane *frame();
    // The progress indicator over the frame's place until its page has first loaded; null once it has.
    QWidget *loadingIndicator() const { return m_loading; }
    QPushButton *fullScreenButton() const { return m_fullScreen; }

    void expand();
    void collapse();
    // A full-screen page's back request or exit: when it is the page that holds the frame, the frame comes back
    // into the lesson and the page closes; answers false for any other page (one left from an earlier opening),
    // which then closes by itself.
    bool collapseFrom(const QWidget *page);
    // The page is going, whatever closed it: when it held the frame, the frame comes back into the lesson.
    void pageGone(const QWidget *page);

signals:
    void formChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    static ActivityPage &activityPage();
    void chooseForm();
    void buildInline();
    void buildLauncher();
    void clearForm();
    void showFrameInBox();
    // The frame and its web view are made once the form has shown a frame of its own, so the tap that showed
    // it is answered at once; the page loads behind the indicator.
    void makeFrameAfterPaint();
    void makeFrame();
    void openFreshFullScreen();
    void reclaimFrame();

    QString m_file, m_title, m_lessonId, m_subject;
    bool m_expanded = false;
    QPointer<QWidget> m_page;
    int m_expansions = 0;
    QPointer<QWidget> m_window;
    QWidget *m_inline = nullptr;
    QWidget *m_launcher = nullptr;
    QFrame *m_box = nullptr;
    QWidget *m_placeholder = nullptr;
    QPushButton *m_fullScreen = nullptr;
    QPointer<SimulationPane> m_frame;
    QPointer<QWidget> m_loading;
    bool m_frameToCome = false;
};
