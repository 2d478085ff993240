#pragma once
// The small orange chip with a subject's level and XP for the current student; it pops on every new total.

#include <QPointer>
#include <QWidget>

class QVariantAnimation;
class XpNotifier;

class XpBadge : public QWidget {
    Q_OBJECT
public:
    explicit XpBadge(const QString &subjectLabel, QWidget *parent = nullptr);

    QString text() const;
    double popScale() const { return m_scale; }
    QSize sizeHint() const override;
    // The pill itself: the pop may be cut at the edges when room is short, the label never.
    QSize minimumSizeHint() const override { return pillSize(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showTotal(qint64 total);
    QSize pillSize() const;

    QPointer<XpNotifier> m_notifier;
    QVariantAnimation *m_pop = nullptr;
    qint64 m_total = 0;
    double m_scale = 1.0;
};
