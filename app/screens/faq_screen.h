#pragma once
// "FAQ": the common questions, each card folding out its answer on a tap. Every visit starts folded.

#include <QList>
#include <QString>
#include <QWidget>

struct FaqEntry {
    QString question;
    QString answer;
};

class FaqScreen : public QWidget {
    Q_OBJECT
public:
    explicit FaqScreen(QWidget *parent = nullptr);
    static const QList<FaqEntry> &entries();
};
