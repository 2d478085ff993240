#pragma once
// Draws a widget (with its children) faded, shifted and scaled about its centre, which Qt Widgets cannot
// do by themselves. At full opacity, no shift and scale 1 it switches itself off so text stays crisp.

#include <QGraphicsEffect>

class TransformEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit TransformEffect(QObject *parent = nullptr);

    void setOpacity(double opacity);
    void setOffset(QPointF pixels);
    void setScale(double scale);
    double opacity() const { return m_opacity; }
    QPointF offset() const { return m_offset; }
    double scale() const { return m_scale; }

protected:
    QRectF boundingRectFor(const QRectF &rect) const override;
    void draw(QPainter *painter) override;

private:
    void changed();
    double m_opacity = 1.0;
    QPointF m_offset;
    double m_scale = 1.0;
};
