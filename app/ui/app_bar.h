#pragma once
// The app bar at the top of a page: a back button while the page's navigator can go back, the title
// (left-aligned) and the page's actions. It lifts a little while content scrolls under it.

#include <QFont>
#include <QFrame>

#include <optional>

class QAbstractScrollArea;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QToolButton;

class AppBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;

    explicit AppBar(const QString &title, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    QString title() const;
    // Keeps the title (and the subtitle) on one line, cut with an ellipsis where the bar is too narrow for it.
    // With more lines allowed, a title that does not fit first takes a smaller size and wraps onto them (over
    // its subtitle, when it has one, as far as the bar's height allows), and only then is cut.
    void setTitleElided(bool elided, int maxLines = 1);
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
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setScrolledUnder(bool under);
    void showTitle();
    void keepTitleRoom();
    // The size a title wrapped onto its lines takes; none when it has one line or no size lets them fit.
    std::optional<QFont> compactTitleFont() const;
    QString m_fullTitle;
    QString m_fullSubtitle;
    bool m_elideTitle = false;
    int m_titleLines = 1;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QToolButton *m_back = nullptr;
    QHBoxLayout *m_actions = nullptr;
    QVBoxLayout *m_titles = nullptr;
    bool m_scrolledUnder = false;
};
