#pragma once
// A multi-line field that grows with its text from one height to another, then scrolls.

#include <QPlainTextEdit>

class GrowingTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    GrowingTextEdit(const QString &hint, int minLines, int maxLines, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();
    int m_min, m_max;
};
