#pragma once
// The rail or the bottom bar of a page with destinations: an icon over a label for each, the selected
// one marked, an optional count on an icon. The page decides what each destination shows.

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QBoxLayout;

// The rail or the bottom bar: one button per destination, the selected one marked.
class NavigationBar : public QWidget {
    Q_OBJECT
public:
    struct Destination {
        QString icon;
        QString selectedIcon;
        QString label;
    };
    static constexpr int kRailWidth = 88;
    static constexpr int kBarHeight = 76;

    NavigationBar(QList<Destination> destinations, QWidget *parent = nullptr);
    void setVertical(bool vertical);
    bool isVertical() const { return m_vertical; }
    void setSelected(int index);
    void setBadge(int index, std::optional<int> count);
    std::optional<int> badge(int index) const;
    QAbstractButton *button(int index) const { return m_buttons.value(index); }

signals:
    void destinationSelected(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Destination> m_destinations;
    QList<QAbstractButton *> m_buttons;
    QBoxLayout *m_layout = nullptr;
    bool m_vertical = false;
};
