#pragma once
// A white disc with an icon in the middle, optionally casting a soft shadow.

#include <QIcon>
#include <QWidget>

class BrandBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr double kIconFraction = 0.44;

    BrandBadge(const QIcon &icon, double size, const QColor &colour, bool shadow, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    bool hasShadow() const { return m_shadow; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
    double m_size;
    QColor m_colour;
    bool m_shadow;
};
