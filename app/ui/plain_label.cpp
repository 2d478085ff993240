/*
 * Builds plain-text labels in one of the theme's text styles, and caps a label's height to a
 * number of lines. The cap is held by a filter object owned by the label, which measures the
 * height again on every font change.
 */
#include "ui/plain_label.h"

#include <QEvent>

QLabel *plainLabel(const QString &text, QWidget *parent, TextStyle style, bool wrap)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    Typography::setStyle(label, style);
    return label;
}

namespace {
class LineLimit : public QObject {
public:
    LineLimit(QLabel *label, int lines) : QObject(label), m_label(label), m_lines(lines)
    {
        label->installEventFilter(this);
        apply();
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FontChange) apply();
        return false;
    }

private:
    // The height is the line spacing times the line count plus two pixels, so a spacing of 20 with
    // 3 lines gives 62.
    void apply() { m_label->setMaximumHeight(m_label->fontMetrics().lineSpacing() * m_lines + 2); }
    QLabel *m_label;
    int m_lines;
};
} // namespace

void limitToLines(QLabel *label, int lines)
{
    // Polishing first lets the style's font apply, so the first measurement uses that font rather
    // than the default.
    label->ensurePolished();
    // The limit is the label's child, so it is deleted with the label.
    new LineLimit(label, lines);
}
