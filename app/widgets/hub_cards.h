#pragma once
// The subject hub's cards: a catalogue subject with its progress, an extra subject on its own gradient,
// and the wide gradient banners that lead to guided learning and the exam centre.

#include "helpers/subject_catalog.h"
#include "helpers/subject_progress.h"

#include <QColor>
#include <QFrame>

#include <optional>

class QLabel;
class QProgressBar;

namespace hubcards {

inline constexpr int kCardRadius = 16;

// A card of one catalogue subject with its progress once known.
class ModernSubjectCard : public QFrame {
public:
    ModernSubjectCard(const SubjectInfo &subject, QWidget *parent);
    void setProgress(const std::optional<SubjectProgress> &progress);

    // "<available> lessons · Start" before the first completed lesson, else "<percent>% · <done>/<available> lessons".
    static QString progressLine(const SubjectProgress &progress);
    static int progressPercent(const SubjectProgress &progress);

private:
    void restyleLine();

    SubjectInfo m_subject;
    std::optional<SubjectProgress> m_progress;
    QLabel *m_line = nullptr;
    QProgressBar *m_bar = nullptr;
};

// One of the hub's extra cards (not a catalogue subject): a gradient from its colour to that colour
// darkened, white text, and "Start" only when it leads into an outline.
class ExtraSubjectCard : public QFrame {
public:
    explicit ExtraSubjectCard(const SubjectInfo &subject, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_from, m_to;
};

// A diagonal-gradient banner with two faint circles at its corners and a round white-tinted icon.
class GradientBanner : public QFrame {
public:
    GradientBanner(const QColor &from, const QColor &to, const QString &icon, const QString &title, const QString &badge,
                   const QString &line, bool arrow, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_from, m_to;
};

} // namespace hubcards
