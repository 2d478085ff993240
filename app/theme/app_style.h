#pragma once
// The app's one widget style, the same on every desktop: the platform-independent base style, with thin scroll
// bars in the current look's colours, without arrows, that show only when there is something to scroll.

#include <QProxyStyle>

class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int kScrollBarExtent = 10;
    static constexpr int kSliderMinLength = 32;

    AppStyle();
    // A bar's thumb in the look shown: the look's outline, made to stand out from its surfaces; stronger while
    // held or pointed at.
    static QColor scrollBarInk(bool held);

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr, const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
};
