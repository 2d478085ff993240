#pragma once
// A wrap of widgets: left to right, a fixed gap apart, onto a new line when the next one does not fit.
// An item wider than the line is given the line's width, so the wrap never asks for more than it has;
// one that can wrap its own text gets the height it needs at that width.

#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
public:
    FlowLayout(int spacing, int lineSpacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;
    // Each line centred in the width instead of starting at the left.
    void setLinesCentred(bool centred) { m_centred = centred; }

private:
    int arrange(const QRect &rect, bool apply) const;
    QList<QLayoutItem *> m_items;
    int m_spacing;
    int m_lineSpacing;
    bool m_centred = false;
};
