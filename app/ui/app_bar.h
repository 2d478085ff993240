#pragma once
// The app bar at the top of a page: a back button while the page's navigator can go back, the title
// (left-aligned) and the page's actions. It lifts a little while content scrolls under it.

#include <QFrame>

class QAbstractScrollArea;
class QHBoxLayout;
class QLabel;
class QToolButton;

class AppBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;

    explicit AppBar(const QString &title, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    QString title() const;
    // A smaller second line under the title; none when empty.
    void setSubtitle(const QString &subtitle);
    QString subtitle() const;
    void addAction(QWidget *action);
    // An icon button of the app's set (":/icons/<name>.svg") in the bar's colour, added as an action.
    QToolButton *addIconAction(const QString &iconName, const QString &tooltip);
    // Lifts the bar whenever this area is scrolled away from its top.
    void followScrolling(QAbstractScrollArea *area);
    bool isScrolledUnder() const { return m_scrolledUnder; }
    QToolButton *backButton() const { return m_back; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setScrolledUnder(bool under);
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QToolButton *m_back = nullptr;
    QHBoxLayout *m_actions = nullptr;
    bool m_scrolledUnder = false;
};
