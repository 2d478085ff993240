#pragma once
// An icon on a round disc that springs in from 0.3 of its size with an elastic ease-out when it appears.

#include <QPixmap>
#include <QWidget>

class SpringIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpringMs = 500;

    SpringIcon(const QString &iconResource, int side, int iconSize, const QColor &disc, const QColor &colour, QWidget *parent = nullptr);
    double scale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    double m_scale = 1.0;
};
