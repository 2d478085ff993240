#pragma once
// What every piece of the tutor chat shares: its modes, its accent and surface colours, its icons, its
// score texts, its cards' frame and the outlined chip its prompts and suggestions are made of.

#include "theme/palette.h"

#include <QColor>
#include <QIcon>
#include <QString>

#include <functional>

class QFrame;
class QPushButton;
class QWidget;

namespace guided {

inline const QString kLessonQa = QStringLiteral("lesson_qa");
inline const QString kGuidedSession = QStringLiteral("guided_session");
inline const QString kGuidedQuiz = QStringLiteral("guided_quiz");

using palette::kIndigo;

// "3" for 3.0, "2.5" for 2.5: whole numbers without a decimal point, others with exactly one.
QString formatScore(double score);
// Score over total as a whole percentage, halves away from zero; 0 for a total of 0.
int scorePercent(double score, qint64 total);
// The tutor's accent on the current look: indigo, or the scheme's primary where indigo would not show.
QColor accent();

using SendAction = std::function<void(const QString &text)>;

// An icon of the tutor's own set (send, volume, stop, bin, quiz, bolt, trophy, check_circle) or of the
// app's set (sparkle, flag, lock, login, chevron_right), tinted.
QIcon tutorIcon(const QString &name, const QColor &colour, int size = 24);
// The name under :/icons/ of one of those icons, for iconLabel.
QString tutorIconName(const QString &name);

// The colours of the tutor's surfaces on the current look.
struct TutorLook {
    QColor accent, paleBlue, blueBorder, green, paleGreen, greenBorder, muted;
};
TutorLook tutorLook();

// A rounded card filled and edged in the given colours, named for its own style sheet.
void styleTutorCard(QFrame *frame, const QString &name, const QColor &fill, const QColor &border, int radius = 14);

// A compact outlined button in the tutor's accent; its label, shown as written, wraps onto more lines when
// it is given less than one line's width.
QPushButton *tutorChip(const QString &text, double size, const QString &name, QWidget *parent);

} // namespace guided
