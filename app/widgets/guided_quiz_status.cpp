/*
 * Builds the widgets that show how a guided topic or its quiz stands: two green completion banners
 * and a quiz progress strip. Both banners go through greenBanner, which styles the frame as a
 * tutor card and returns a row that already holds the icon, so each constructor only appends its
 * own text. The quiz banner's headline and the strip's labels and bar start empty until setScore
 * or setProgress fills them. The text getters read those labels back.
 */
#include "widgets/guided_quiz_status.h"

#include "theme/current_look.h"
#include "theme/style_text.h"
#include "ui/labels.h"
#include "widgets/guided_tutor_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace guided {

namespace {
// A pale green banner with a green icon; its texts go into the returned row.
QHBoxLayout *greenBanner(QFrame *banner, const QString &name, const QString &icon)
{
    const TutorLook l = tutorLook();
    styleTutorCard(banner, name, l.paleGreen, l.greenBorder, 12);
    // The row becomes the banner's own layout, so callers add their texts to it rather than making
    // another layout.
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    // Stretch 0 and top alignment keep the icon beside the first line when the text beside it
    // wraps onto several lines.
    row->addWidget(iconLabel(tutorIconName(icon), 24, l.green, banner), 0, Qt::AlignTop);
    return row;
}
} // namespace

TopicCompleteBanner::TopicCompleteBanner(QWidget *parent) : QFrame(parent)
{
    QHBoxLayout *row = greenBanner(this, QStringLiteral("topicCompleteBanner"), QStringLiteral("check_circle"));
    // Stretch 1 gives the message all the width left after the icon.
    row->addWidget(wrapped(styledText(tr("Topic complete! You worked through every objective."), 13.5, 700, tutorLook().green, this)), 1);
}

QuizCompleteBanner::QuizCompleteBanner(QWidget *parent) : QFrame(parent)
{
    const TutorLook l = tutorLook();
    QHBoxLayout *row = greenBanner(this, QStringLiteral("quizCompleteBanner"), QStringLiteral("trophy"));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_headline = wrapped(styledText(QString(), 13.5, 700, l.green, this));
    m_headline->setObjectName(QStringLiteral("quizCompleteHeadline"));
    texts->addWidget(m_headline);
    QColor soft = l.green;
    // The note under the headline uses the same green at 85% opacity, so it reads as secondary.
    soft = withAlpha(soft, 0.85);
    texts->addWidget(wrapped(styledText(tr("Saved to your history for this topic. Tap the bin above to retake it."), 11.5, 400, soft, this)));
    row->addLayout(texts, 1);
}

void QuizCompleteBanner::setScore(double score, qint64 total)
{
    // For score 7.5 and total 10 this gives "Quiz complete! You scored 7.5/10 (75%)". A total of 0
    // still prints, as "7.5/0 (0%)", because scorePercent returns 0 for it.
    m_headline->setText(tr("Quiz complete! You scored ") + formatScore(score) + QLatin1Char('/') + QString::number(total) + QStringLiteral(" (")
                        + QString::number(scorePercent(score, total)) + QStringLiteral("%)"));
}

QString QuizCompleteBanner::headline() const
{
    return m_headline->text();
}

QuizProgressBar::QuizProgressBar(QWidget *parent) : QFrame(parent)
{
    const TutorLook l = tutorLook();
    setObjectName(QStringLiteral("quizProgressBar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#quizProgressBar { background: %1; border: none; border-bottom: 1px solid %2; }")
                      .arg(cssRgba(l.paleBlue), cssRgba(l.blueBorder)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(6);
    auto *labels = new QHBoxLayout;
    m_question = wrapped(styledText(QString(), 12, 700, l.accent, this));
    m_question->setObjectName(QStringLiteral("quizQuestionLabel"));
    m_score = wrapped(styledText(QString(), 12, 700, l.accent, this));
    m_score->setObjectName(QStringLiteral("quizScoreLabel"));
    m_score->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labels->addWidget(m_question, 1);
    labels->addWidget(m_score);
    layout->addLayout(labels);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("quizProgress"));
    // A range of 0 to 1000 lets the bar show the fraction in steps of a thousandth rather than
    // whole percents.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                        " QProgressBar::chunk { background: %2; border-radius: 3px; }")
                             .arg(cssRgba(l.blueBorder), cssRgba(l.accent)));
    layout->addWidget(m_bar);
}

void QuizProgressBar::setProgress(qint64 currentQuestion, qint64 total, double score, qint64 graded)
{
    // A total of 0 gives an empty bar instead of dividing by zero. The clamp keeps a question
    // number past the total at a full bar. For question 3 of 8 the fraction is 0.375, and the
    // bar's value is 375.
    m_fraction = total == 0 ? 0.0 : std::clamp(double(currentQuestion) / double(total), 0.0, 1.0);
    m_bar->setValue(int(std::lround(m_fraction * 1000)));
    m_question->setText(tr("Question ") + QString::number(currentQuestion) + tr(" of ") + QString::number(total));
    // Until at least one answer is graded, the score label is emptied and hidden, so scoreText
    // returns an empty string.
    m_score->setText(graded > 0 ? tr("Score: ") + formatScore(score) : QString());
    m_score->setVisible(graded > 0);
}

QString QuizProgressBar::questionText() const
{
    return m_question->text();
}

QString QuizProgressBar::scoreText() const
{
    return m_score->text();
}

} // namespace guided
