#include "screens/strand_selection_pages.h"

#include "screens/daily_review_screen.h"
#include "ui/app_bar.h"

#include <QVBoxLayout>

namespace {

struct Makers {
    TopicPathPages::AssessmentMaker assessment;
    TopicPathPages::GameMaker game;
    TopicPathPages::DashboardMaker dashboard;
    TopicPathPages::ReviewMaker dailyReview;
};

Makers shipped()
{
    Makers m;
    m.dailyReview = [](const QString &studentName, const QList<OutlineLearningIndicator> &lessons,
                       const QHash<QString, ValueMap> &progressByLesson, const QString &subjectLabel) -> QWidget * {
        return new DailyReviewScreen(studentName, lessons, progressByLesson, subjectLabel);
    };
    return m;
}

Makers &makers()
{
    static Makers m = shipped();
    return m;
}

} // namespace

QWidget *TopicPathPages::lesson(const QString &asset, const QString &title)
{
    // Until the lesson player lands, the lesson is a page of its own that names the lesson and goes back.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("lessonPage"));
    page->setProperty("asset", asset);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppBar(title, page));
    layout->addStretch(1);
    return page;
}

TopicPathPages::AssessmentMaker &TopicPathPages::assessment() { return makers().assessment; }
TopicPathPages::GameMaker &TopicPathPages::game() { return makers().game; }
TopicPathPages::DashboardMaker &TopicPathPages::dashboard() { return makers().dashboard; }
TopicPathPages::ReviewMaker &TopicPathPages::dailyReview() { return makers().dailyReview; }

void TopicPathPages::resetForTesting()
{
    makers() = shipped();
}
