#pragma once
// Widgets stacked over one another, each filling the whole area; a later layer covers the earlier ones
// (the navigator at the bottom, a lock screen over everything it shows).

#include <QWidget>

class LayerStack : public QWidget {
    Q_OBJECT
public:
    explicit LayerStack(QWidget *parent = nullptr);
    void addLayer(QWidget *layer);
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void childEvent(QChildEvent *event) override;
};
