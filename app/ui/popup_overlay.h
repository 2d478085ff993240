#pragma once
// The in-window overlays of popup routes: a scrim over the pages and a panel (a dialog card or a bottom
// sheet) holding the caller's content. Never separate windows, so whatever covers the navigator covers them.

#include <QFrame>
#include <QPointer>

class QVariantAnimation;

class PopupOverlay : public QWidget {
    Q_OBJECT
public:
    PopupOverlay(QWidget *content, bool dismissible, QWidget *parent);
    QWidget *content() const { return m_content; }
    QFrame *panel() const { return m_panel; }
    virtual void animateIn() = 0;

signals:
    // A tap outside the panel, or a sheet dragged away.
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    virtual void layoutPanel() = 0;

    QFrame *m_panel = nullptr;
    QPointer<QWidget> m_content;
    bool m_dismissible = true;
    double m_scrimOpacity = 1.0;
    QPointer<QVariantAnimation> m_entrance;
};

class DialogOverlay : public PopupOverlay {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 280;
    static constexpr int kMaxWidth = 560;
    static constexpr int kInset = 24;

    DialogOverlay(QWidget *content, bool dismissible, QWidget *parent);
    void animateIn() override;

protected:
    void layoutPanel() override;
};

class SheetOverlay : public PopupOverlay {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 640;
    static constexpr int kTopGap = 48;               // a scroll-controlled sheet still leaves this much above it
    static constexpr double kDismissVelocity = 700;  // px/s downwards closes it whatever the distance

    SheetOverlay(QWidget *content, bool dismissible, bool enableDrag, bool showDragHandle, bool scrollControlled,
                 QWidget *parent);
    void animateIn() override;
    // How far the sheet is pulled down from its resting place.
    int dragOffset() const { return m_dragOffset; }

protected:
    void layoutPanel() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void settle();
    bool m_enableDrag = true;
    bool m_scrollControlled = false;
    int m_dragOffset = 0;
    int m_entranceOffset = 0;
    bool m_dragging = false;
    int m_pressY = 0;
    int m_lastY = 0;
    qint64 m_lastMoveMs = 0;
    double m_velocity = 0;
};

class DragHandle : public QWidget {
    Q_OBJECT
public:
    explicit DragHandle(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
