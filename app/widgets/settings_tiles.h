#pragma once
// The rows of the settings pages: an icon, a title with an optional subtitle, and a trailing chevron,
// switch, radio mark or check mark; and the titled card that groups them. A row is one button, so the
// whole row takes the click and the keyboard, and its text is the row's title.

#include "theme/typography.h"

#include <QAbstractButton>
#include <QList>
#include <functional>

class QHBoxLayout;
class QLabel;

class SettingsTile : public QAbstractButton {
    Q_OBJECT
public:
    // Expand: a chevron pointing down while folded (value false), up while unfolded.
    enum class Trailing { None, Chevron, Switch, Radio, Check, Expand };

    SettingsTile(const QString &icon, const QString &title, const QString &subtitle, Trailing trailing,
                 QWidget *parent = nullptr);

    Trailing trailing() const { return m_trailing; }
    // The switch, radio or check mark's state; the page sets it from the setting it shows.
    bool value() const { return m_value; }
    void setValue(bool on);
    void setSubtitle(const QString &subtitle);
    QString subtitle() const;
    // ":/icons/<name>.svg", drawn in the row's icon colour.
    void setLeadingIcon(const QString &icon);
    // A widget of the caller's own in the icon's place (an icon with a badge).
    void setLeadingWidget(QWidget *widget);
    QLabel *titleLabel() const { return m_title; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void restyle();
    QRect markRect() const;

    Trailing m_trailing;
    bool m_value = false;
    bool m_hovered = false;
    QString m_iconName;
    QHBoxLayout *m_row = nullptr;
    QLabel *m_icon = nullptr;
    QWidget *m_leading = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
};

// A section: its title (and subtitle when given) above one card that holds the rows, with hairlines
// between them. The title takes the primary colour when asked.
// Lays out `page` as a settings page: the app bar with its title over a scrolling column with this margin,
// centred and no wider than a comfortable reading width. Answers the column to fill.
class QVBoxLayout;
QVBoxLayout *settingsPage(QWidget *page, const QString &title, int margin = 20);

// Builds a page's content into `column` now, and afresh whenever the look switches between light and dark
// (colours are chosen as the content is built). `build` fills the layout it is given with widgets and
// spacing. Answers what builds it afresh on demand, for the page's own use while it lives.
std::function<void()> buildFollowingLook(QWidget *page, QVBoxLayout *column, std::function<void(QVBoxLayout *)> build);

QWidget *settingsSection(const QString &title, const QString &subtitle, const QList<QWidget *> &rows, bool primaryTitle,
                         QWidget *parent = nullptr);
