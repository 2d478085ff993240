#pragma once
// What both activity hosts share: the narrator caption bar, and the pane that holds it over the web view,
// wires the page's handlers and puts the page scripts in each time loading stops.

#include "models/game_activity_config.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>

#include <optional>

class QLabel;
class QToolButton;
class QVariantAnimation;
class WebView;

// A strip above the page that shows what the narrator was last asked to say.
class NarratorCaptionBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kExpandedMinHeight = 70;
    static constexpr int kCollapsedHeight = 40;
    static constexpr int kResizeMs = 180;
    static constexpr int kCaptionLines = 4;

    explicit NarratorCaptionBar(QWidget *parent = nullptr);

    void setCaption(const QString &caption);
    QString caption() const { return m_caption; }
    bool isCollapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);
    QToolButton *stopButton() const { return m_stop; }
    QToolButton *toggleButton() const { return m_toggle; }
    // The caption as drawn: at most four lines, cut with an ellipsis.

signals:
    void stopRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showState();
    void layoutCaption();

    QString m_caption;
    bool m_collapsed = false;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_text = nullptr;
    QToolButton *m_stop = nullptr;
    QToolButton *m_toggle = nullptr;
    QPointer<QVariantAnimation> m_animation;
};

struct SimulationPaneOptions {
    QString file;
    QString webKey;             // the web view's object name
    QString lessonId;           // empty: no lab completion
    QString subject;            // empty: "General"
    bool closeHandler = false;  // only a full page can be closed by its activity
    std::optional<GameActivityConfig> game;
    QString student;            // game mode: who gets the game points
};

class SimulationPane : public QWidget {
    Q_OBJECT
public:
    static const QString kWaitingCaption;
    // In the dark look the cover waits for the page's frames after its scripts: asked this often, this far
    // apart, at most.
    static constexpr int kFrameWaitPolls = 50;
    static constexpr int kFrameWaitPollMs = 20;

    // routeHost: the page the close handler pops (the full page), else the pane itself.
    SimulationPane(SimulationPaneOptions options, QWidget *routeHost = nullptr, QWidget *parent = nullptr);
    ~SimulationPane() override;

    WebView *webView() const { return m_view; }
    NarratorCaptionBar *captionBar() const { return m_captionBar; }
    QString caption() const { return m_caption; }
    const SimulationPaneOptions &options() const { return m_options; }
    // Finished load-stop injections (each load adds one when its scripts are all in).
    int injections() const { return m_injections; }
    void stopNarrator();

signals:
    void scriptsInjected();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> injectScripts(bool loaded);
    void cover();
    void uncover();
    // The page speaks for itself: the bar goes for the life of the pane, and its room with it.
    void dropCaptionBar();
    // Takes the cover away once the page has drawn a few frames (at once when it draws none).
    QCoro::Task<> uncoverWhenDrawn(bool drawing);

    SimulationPaneOptions m_options;
    WebView *m_view = nullptr;
    // In the dark look, the page's colour over the web view until its page shows in its dark colours.
    QPointer<QWidget> m_cover;
    NarratorCaptionBar *m_captionBar = nullptr;
    QString m_caption;
    bool m_captionHidden = false;
    int m_injections = 0;
    int m_coverWaits = 0;
};
