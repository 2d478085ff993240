#pragma once
// The way into the basic-school computing track, for teachers who read from the lessons or present them:
// the two levels, each leading to its three years.

#include <QColor>
#include <QStringList>
#include <QWidget>

// One level of the track and the outline its years come from.
struct BasicLevel {
    QString label;
    QString subtitle;
    QString icon;
    QString outlineAsset;
    QStringList years;
    QColor accent() const;
};

// Primary then JHS.
const QList<BasicLevel> &basicLevels();

class BasicComputingHomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit BasicComputingHomeScreen(QWidget *parent = nullptr);
    // The tappable card of a level, by its label.
    QWidget *levelCard(const QString &label) const;

private:
    void openLevel(const BasicLevel &level);
};
