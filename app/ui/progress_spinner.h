#pragma once
// An indeterminate progress indicator: a turning arc in the theme's primary colour. It turns only while
// shown, and stands still as a partial ring when the platform asks for no animations.

#include <QColor>
#include <QWidget>

class QVariantAnimation;

class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 40;
    static constexpr int kTurnMs = 1100;

    explicit ProgressSpinner(QWidget *parent = nullptr);
    QSize sizeHint() const override { return size(); }
    // A smaller ring in another colour, e.g. inside a busy button in place of its label.
    void setLook(int side, double stroke, const QColor &colour);
    // A smaller ring inside its parent button, in the colour the button's label has as it paints (enabled or
    // not, in the current look): a fixed colour vanishes on the button's fill in some state or look.
    void setLookOfLabel(int side, double stroke);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *m_turn = nullptr;
    double m_angle = 0;
    double m_stroke = 4;
    QColor m_colour;   // invalid: the palette's highlight, or the parent's label colour
    bool m_labelInk = false;
};
