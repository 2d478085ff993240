#pragma once
// The small building blocks that the lesson player's steps share: titled panels, icon and numbered lists,
// subheadings, stacked sections, and layouts that change with the width available.

#include "theme/current_look.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

class QGridLayout;
class QPainter;
class QHBoxLayout;
class QVBoxLayout;

struct ColorScheme;

// Shared helpers of the lesson pages, kept in their own namespace.
namespace lessonkit {

// Symbols the lesson pages draw as icons (all in the app's default fonts).
namespace glyph {
inline const QString openBook = QStringLiteral("¶");
inline const QString pointingHand = QStringLiteral("☛");
inline const QString repeat = QStringLiteral("⟲");
inline const QString quiz = QStringLiteral("☑");
inline const QString check = QStringLiteral("✓");
inline const QString checkCircle = QStringLiteral("✔");
inline const QString flag = QStringLiteral("⚑");
inline const QString group = QStringLiteral("⚇");
inline const QString chevron = QStringLiteral("›");
inline const QString lightBulb = QStringLiteral("☀");
inline const QString construction = QStringLiteral("⚒");
inline const QString storageBox = QStringLiteral("▣");
inline const QString speakingPerson = QStringLiteral("☊");
inline const QString speechBubble = QStringLiteral("❝");
inline const QString eye = QStringLiteral("◉");
inline const QString emptyBox = QStringLiteral("☐");
inline const QString arrowRight = QStringLiteral("→");
inline const QString twoWayArrows = QStringLiteral("⇄");
inline const QString laptop = QStringLiteral("⌨");
inline const QString checklist = QStringLiteral("☰");
inline const QString taskDone = QStringLiteral("☑");
inline const QString placeMarker = QStringLiteral("◎");
inline const QString desktop = QStringLiteral("▭");
inline const QString clipboard = QStringLiteral("▤");
inline const QString school = QStringLiteral("⌂");
inline const QString crossedEye = QStringLiteral("⊘");
inline const QString speaker = QStringLiteral("♫");
inline const QString play = QStringLiteral("▶");
inline const QString back = QStringLiteral("←");
inline const QString forward = QStringLiteral("→");
inline const QString expandMore = QStringLiteral("⌄");
inline const QString expandLess = QStringLiteral("⌃");
inline const QString star = QStringLiteral("★");
inline const QString starOutline = QStringLiteral("☆");
inline const QString bolt = QStringLiteral("⚡");
inline const QString trendUp = QStringLiteral("↗");
inline const QString textDecrease = QStringLiteral("A−");
inline const QString textIncrease = QStringLiteral("A+");
inline const QString more = QStringLiteral("⋮");
inline const QString pen = QStringLiteral("✎");
} // namespace glyph

// A full-width outlined surface box: icon, title and an optional trailing action, then its body.
class LessonPanel : public QFrame {
    Q_OBJECT
public:
    LessonPanel(const QString &icon, const QString &title, QWidget *parent = nullptr);
    QString title() const;
    void setTitle(const QString &title);
    // A control at the right end of the header.
    void addTrailingAction(QWidget *action);
    QVBoxLayout *body() const { return m_body; }

private:
    QLabel *m_title;
    QHBoxLayout *m_header;
    QVBoxLayout *m_body;
};

QWidget *iconList(const QString &icon, const QColor &colour, const QStringList &items, QWidget *parent = nullptr);
QWidget *iconList(const QString &icon, QColor ColorScheme::*ink, const QStringList &items, QWidget *parent = nullptr);
QWidget *numberedList(const QStringList &items, QWidget *parent = nullptr);
QLabel *subheading(const QString &text, QWidget *parent = nullptr);
// A new bottom sheet's content and its column, padded 20 at the sides.
QVBoxLayout *sheetColumn(QWidget *&content, const QString &name, int bottom, int spacing);
// The widgets in a left-aligned column, 18 apart.
QWidget *stackedSections(const QList<QWidget *> &children, QWidget *parent = nullptr);
// Makes area one selection area: every text in it (labels and read-along texts) can be selected and copied,
// while a tap on a read-along text stays a tap.
void makeTextSelectable(QWidget *area);

// Children in one column, or `columns` per row once the width reaches the breakpoint. Column stretches
// give the wide layout's proportions.
class ResponsiveGrid : public QWidget {
    Q_OBJECT
public:
    ResponsiveGrid(const QList<QWidget *> &children, int breakpoint, int wideSpacing, int narrowSpacing,
                   QList<int> stretches = {1, 1}, QWidget *parent = nullptr);
    bool isWide() const { return m_wide; }
    // Arranges for a width now, before the first resize arrives.
    void arrangeFor(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool wide);
    QList<QWidget *> m_children;
    QGridLayout *m_grid;
    int m_breakpoint;
    int m_wideSpacing;
    int m_narrowSpacing;
    QList<int> m_stretches;
    bool m_wide = false;
    bool m_arranged = false;
};

// A chip for a wrap: it keeps its whole label (text(), accessible name) and shows it cut with an
// ellipsis when the line is narrower than the label.
class ChipButton : public QPushButton {
    Q_OBJECT
public:
    // The label shows as written, "&" included.
    explicit ChipButton(const QString &text, QWidget *parent = nullptr);
    QString label() const { return m_label; }
    // The label as it is painted: cut with an ellipsis only when the chip is narrower than its text.
    QString shownLabel() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
};

// One choice of a radio group whose label wraps over as many lines as the width needs: the indicator,
// then the text. The whole row takes the click; the keyboard moves and selects as on any radio button.
class WrappingRadioButton : public QRadioButton {
    Q_OBJECT
public:
    // Where its text's first line starts.
    static constexpr int kTextTop = 2;
    explicit WrappingRadioButton(const QString &text, QWidget *parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    int textLeft() const;
    QRect textRect(int width) const;
    void paintIndicator(QPainter &painter, const QRectF &box) const;
};

// The steps' switch: the new content fades in while sliding from a share (8 %) of its width to the right;
// content holding a web view shows at once.
void slideFadeIn(QWidget *incoming, int durationMs = 260, double shift = 0.08);

} // namespace lessonkit
