#pragma once
// A setting that is on or off: a title (and an optional subtitle) with a switch at the end of the row. A
// tap anywhere on the row flips it; the switch is drawn in the look's own colours.

#include <QAbstractButton>

class SwitchTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchTile(const QString &title, const QString &subtitle = {}, QWidget *parent = nullptr);
    QString subtitle() const { return m_subtitle; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    QString m_subtitle;
};
