/*
 * Offers to resume a lesson. reload() finds the last opened lesson and loads that subject and
 * year's lesson indicators and progress. It counts the review questions due for those lessons,
 * stores the results, and calls rebuild(). rebuild() throws away the card's widgets and makes them
 * again from the stored state. The Resume button and the review pill push pages through the
 * Navigator and reload when those pages finish, so the card then shows the work just done. A
 * change of look rebuilds the card only after a first load.
 */
#include "widgets/continue_learning_card.h"

#include "theme/palette.h"
#include "ui/plain_tool_tip.h"
#include "ui/text_elide.h"

#include "helpers/student_identity.h"
#include "helpers/subject_catalog.h"
#include "widgets/card_kit.h"
#include "services/review_service.h"
#include "store/store.h"
#include "theme/app_theme.h"
#include "theme/typography.h"
#include "theme/current_look.h"
#include "ui/async.h"
#include "ui/navigator.h"
#include "ui/tinted_icon.h"
#include "ui/labels.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QSpacerItem>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Plain text wrapped to at most two lines, the second cut with an ellipsis.
class TwoLineLabel : public QLabel {
public:
    TwoLineLabel(const QString &text, QWidget *parent) : QLabel(parent), m_full(text)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        // The tooltip always holds the full text, even after the label cuts it.
        setToolTip(plainToolTip(text));
        setText(text);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // The cut is always worked out from the full text, so widening the label brings back words
        // that a narrower width had cut.
        const QString shown = elided(width());
        // Skips setText when the cut is unchanged.
        if (shown != text()) setText(shown);
    }

private:
    QString elided(int width) const { return elideToLines(m_full, font(), width, 2); }
    QString m_full;
};

} // namespace

ContinueLearningCard::ContinueLearningCard(const QString &studentName, ContinueLearningRoutes routes, QWidget *parent)
    : QFrame(parent), m_studentName(studentName), m_routes(std::move(routes))
{
    setObjectName(QStringLiteral("continueLearningCard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Stays hidden until a load finds a lesson to show.
    hide();
    // Built again in a new look or text size; the record it shows stays.
    followLook(this, [this] {
        // Before the first load there is no stored state to build from.
        if (m_loaded) rebuild();
    });
    // Loading starts at once and is not waited for; the loaded() signal tells when it ends.
    runWithoutWaiting(reload());
}

QString ContinueLearningCard::reviewPillText() const
{
    // Empty whenever the last rebuild made no pill, as when no reviews are due.
    return m_pill ? m_pillText : QString();
}

QCoro::Task<> ContinueLearningCard::reload()
{
    // Each await below can outlive the widget, so the guard is checked after each one before any
    // member is touched.
    QPointer<ContinueLearningCard> self(this);
    const std::optional<ResumeInfo> resume = lastOpenedLesson();
    // No lesson opened yet: the card counts as loaded with nothing to resume, and rebuild() hides
    // it.
    if (!resume) {
        m_resume.reset();
        m_loaded = true;
        rebuild();
        emit loaded();
        co_return;
    }
    try {
        const QList<OutlineLearningIndicator> indicators = co_await SubjectProgressLoader::indicatorsFor(resume->subject, resume->year);
        if (!self) co_return;
        const QHash<QString, ValueMap> progress = SubjectProgressLoader::lessonRecords(indicators, m_studentName);
        // The ids of this subject and year's lessons, used to pick out the due questions that
        // belong to them.
        QSet<QString> lessonIds;
        for (const OutlineLearningIndicator &indicator : indicators) lessonIds.insert(indicator.id);
        const ReviewQueueSnapshot snapshot = co_await ReviewService::prepare(indicators, progress, m_studentName);
        if (!self) co_return;
        // The schedule also holds missed questions of other subjects and years; only this year's count here.
        m_dueCount = int(std::count_if(snapshot.due.cbegin(), snapshot.due.cend(),
                                       [&lessonIds](const ReviewQuestionEntry &e) { return lessonIds.contains(e.lessonId); }));
        // Stored only after both loads have succeeded, so a throw partway through leaves the
        // previous record and count in place.
        m_resume = resume;
        m_indicators = indicators;
        m_progress = progress;
        m_loaded = true;
        rebuild();
        emit loaded();
    } catch (...) {
        // An outline or lesson list that cannot be read leaves the card as it was.
    }
}

void ContinueLearningCard::rebuild()
{
    QLayout *outer = layout();
    // Empties the outer layout of the box and spacer from the previous build. Each widget is
    // hidden at once and deleted later by the event loop.
    while (QLayoutItem *item = outer->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // These point into the widgets being removed; the code below sets them again only when it
    // makes them.
    m_pill = nullptr;
    m_pillText.clear();
    m_resumeButton = nullptr;
    // Either not loaded, or loaded with no lesson: the card hides with an empty layout.
    if (!m_loaded || !m_resume) {
        hide();
        return;
    }

    const SubjectInfo &info = subjectInfoFor(m_resume->subject);
    const AppTheme &theme = viewTheme();
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("continueLearningBox"));
    box->setStyleSheet(QStringLiteral("QFrame#continueLearningBox { background: %1; border: 1px solid %2; border-radius: 16px; }")
                           .arg(cssRgba(theme.cardColour()), cssRgba(withAlpha(info.color, 0.25))));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(0);

    auto *iconDisc = new QLabel(box);
    iconDisc->setPixmap(tintedIcon(QIcon(info.icon), 22, info.color));
    iconDisc->setAlignment(Qt::AlignCenter);
    iconDisc->setFixedSize(42, 42);
    // A radius of 21 on a 42-pixel square makes the label a full circle.
    iconDisc->setStyleSheet(QStringLiteral("background: %1; border: none; border-radius: 21px;").arg(cssRgba(info.lightColor)));
    row->addWidget(iconDisc, 0, Qt::AlignVCenter);
    row->addSpacing(12);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    // The subject's colour, lightened where the dark look's card would swallow it.
    column->addWidget(givenText(QStringLiteral("Continue learning"), 13, 800, info.color, box, LookColour([] { return viewTheme().cardColour(); })));
    column->addSpacing(2);
    auto *line = new TwoLineLabel(m_resume->subject + QStringLiteral(" · ") + m_resume->year + QStringLiteral(" · ") + m_resume->title, box);
    line->setObjectName(QStringLiteral("resumeLine"));
    line->setFont(Typography::font(12.5, 600));
    line->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(cssRgba(theme.scheme().onSurface)));
    column->addWidget(line);
    if (m_dueCount > 0) {
        column->addSpacing(6);
        // Singular only for one: 1 gives "🔁 1 review due", 3 gives "🔁 3 reviews due".
        const QString text = QStringLiteral("🔁 %1 review%2 due").arg(m_dueCount).arg(m_dueCount == 1 ? QString() : QStringLiteral("s"));
        const QString style = QStringLiteral("color: %1; background: %2; border: none; border-radius: 10px; padding: 3px 10px;")
                                  .arg(palette::css(cardkit::kBrown), palette::css(cardkit::kPaleAmber));
        // The review route is asked on each build. When it gives no page builder, the pill is a
        // plain label that only shows the count.
        if (m_routes.review()) {
            auto *pill = new QPushButton(text, box);
            pill->setCursor(Qt::PointingHandCursor);
            pill->setStyleSheet(QStringLiteral("QPushButton { %1 min-height: 0px; }").arg(style));
            connect(pill, &QPushButton::clicked, this, [this] { runWithoutWaiting(openReview()); });
            m_pill = pill;
        } else {
            auto *pill = new QLabel(text, box);
            pill->setTextFormat(Qt::PlainText);
            pill->setStyleSheet(style);
            m_pill = pill;
        }
        m_pillText = text;
        m_pill->setObjectName(QStringLiteral("reviewPill"));
        m_pill->setFont(Typography::font(11, 800));
        // Aligned rather than capped at its own width: a capped item would cap the whole column, and the
        // title beside the Resume button would lose its room to the button.
        m_pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        column->addWidget(m_pill, 0, Qt::AlignLeft);
    }
    // Stretch 1 gives the text column all the room that the icon and the Resume button leave.
    row->addLayout(column, 1);
    row->addSpacing(8);

    m_resumeButton = new QPushButton(QStringLiteral("Resume"), box);
    m_resumeButton->setObjectName(QStringLiteral("resumeButton"));
    m_resumeButton->setCursor(Qt::PointingHandCursor);
    m_resumeButton->setFont(Typography::font(14, 700));
    m_resumeButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: %3px; "
                                                 "padding: 8px 16px; } QPushButton:hover { background: %4; }")
                                      .arg(cssRgba(info.color), cssRgba(info.lightColor))
                                      .arg(AppTheme::kButtonRadius)
                                      .arg(cssRgba(info.lightColor.darker(106))));
    connect(m_resumeButton, &QPushButton::clicked, this, [this] { runWithoutWaiting(resumeLesson()); });
    row->addWidget(m_resumeButton, 0, Qt::AlignVCenter);

    outer->addWidget(box);
    // A fixed 14-pixel gap under the box; it is removed with the box on the next build.
    outer->addItem(new QSpacerItem(0, 14, QSizePolicy::Minimum, QSizePolicy::Fixed));
    show();
}

QCoro::Task<> ContinueLearningCard::resumeLesson()
{
    // Returns early without a lesson record or without a Navigator above the card.
    if (!m_resume) co_return;
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    QPointer<ContinueLearningCard> self(this);
    // Waits for the lesson page to finish, then reloads so the card shows the lesson now last
    // opened and the new due count.
    co_await navigator->push(m_routes.lesson(*m_resume));
    if (!self) co_return;
    co_await reload();
}

QCoro::Task<> ContinueLearningCard::openReview()
{
    // The route is asked again at the click, so the pill only opens a page while the route still
    // gives a builder.
    const ContinueLearningRoutes::ReviewPage review = m_routes.review();
    if (!m_resume || !review) co_return;
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    QPointer<ContinueLearningCard> self(this);
    // The review page gets the indicators and progress from the last successful load, along with
    // the subject as its label.
    co_await navigator->push(review(m_studentName, m_indicators, m_progress, m_resume->subject));
    if (!self) co_return;
    co_await reload();
}
