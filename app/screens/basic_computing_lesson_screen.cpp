#include "screens/basic_computing_lesson_screen.h"

#include "helpers/asset_bundle.h"
#include "helpers/student_identity.h"
#include "models/content_error.h"
#include "models/json_fields.h"
#include "services/narration_service.h"
#include "store/store.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/typography.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/flow_layout.h"
#include "ui/haptics.h"
#include "ui/reduced_motion.h"
#include "widgets/basic_lesson_steps.h"
#include "widgets/basic_track_kit.h"
#include "widgets/lesson_sections.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

using namespace lessonkit;

namespace {

QColor indigo()
{
    return QColor::fromRgba(basictrack::kIndigo);
}

bool continueOffscreen()
{
    return NarrationService::continueOffscreenNotifier().value();
}

// A rounded white pill: an icon and a bold label in one colour.
QWidget *statusPill(const QString &icon, const QString &text, const QColor &colour, QWidget *parent)
{
    auto *pill = new QFrame(parent);
    pill->setObjectName(QStringLiteral("statusPill"));
    QColor border = colour;
    border.setAlphaF(0.25);
    pill->setStyleSheet(QStringLiteral("QFrame#statusPill { background: white; border: 1px solid %1; border-radius: 14px; }")
                            .arg(border.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    row->addWidget(glyphIcon(icon, 16, colour, pill));
    QLabel *label = styledText(text, Typography::spec(TextStyle::BodyMedium).size, 700, colour, pill);
    label->setObjectName(QStringLiteral("statusPillText"));
    label->setWordWrap(false);
    row->addWidget(label);
    return pill;
}

// The pale blue card at the top: the title, and on a tap the lesson's id, indicator and objectives.
class LessonHeader : public QFrame {
public:
    explicit LessonHeader(const LessonContent &lesson, QWidget *parent = nullptr) : QFrame(parent)
    {
        setObjectName(QStringLiteral("basicLessonHeader"));
        setStyleSheet(QStringLiteral("QFrame#basicLessonHeader { background: %1; border-radius: 12px; }")
                          .arg(QColor::fromRgba(basictrack::kPaleBlue).name()));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);

        m_tile = new QWidget(this);
        m_tile->setObjectName(QStringLiteral("headerTile"));
        m_tile->setCursor(Qt::PointingHandCursor);
        m_tile->installEventFilter(this);
        auto *row = new QHBoxLayout(m_tile);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(14);
        row->addWidget(glyphIcon(glyph::openBook, 24, primaryOnLight(), m_tile));
        auto *titles = new QVBoxLayout;
        titles->setSpacing(2);
        QLabel *title = styledText(lesson.title, Typography::spec(TextStyle::TitleMedium).size, 800, indigo(), m_tile);
        title->setObjectName(QStringLiteral("lessonTitle"));
        // At most two lines.
        title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
        titles->addWidget(title);
        titles->addWidget(styledText(QStringLiteral("Tap to view the lesson goal"), Typography::spec(TextStyle::BodyMedium).size, 400, indigo(), m_tile));
        row->addLayout(titles, 1);
        m_arrow = glyphIcon(glyph::expandMore, 18, indigo(), m_tile);
        row->addWidget(m_arrow);
        layout->addWidget(m_tile);

        m_details = new QWidget(this);
        m_details->setObjectName(QStringLiteral("headerDetails"));
        auto *details = new QVBoxLayout(m_details);
        details->setContentsMargins(16, 0, 16, 16);
        details->setSpacing(0);
        auto *pills = new QWidget(m_details);
        auto *flow = new FlowLayout(8, 8, pills);
        flow->addWidget(statusPill(glyph::flag, lesson.id, primaryOnLight(), pills));
        flow->addWidget(statusPill(glyph::school, QStringLiteral("Teacher reference"), QColor::fromRgba(basictrack::kAmberBrown), pills));
        details->addWidget(pills);
        details->addSpacing(12);
        QLabel *indicator = styledText(lesson.syllabusIndicator, Typography::spec(TextStyle::BodyLarge).size, 400, indigo(), m_details);
        indicator->setObjectName(QStringLiteral("syllabusIndicator"));
        details->addWidget(indicator);
        if (!lesson.topicObjectives.isEmpty()) {
            details->addSpacing(16);
            details->addWidget(styledText(QStringLiteral("In this lesson we will"), Typography::spec(TextStyle::TitleSmall).size, 800, indigo(), m_details));
            details->addSpacing(8);
            for (const QString &objective : lesson.topicObjectives) {
                auto *line = new QHBoxLayout;
                line->setSpacing(6);
                line->addWidget(glyphIcon(glyph::chevron, 18, primaryOnLight(), m_details), 0, Qt::AlignTop);
                QLabel *text = styledText(objective, Typography::spec(TextStyle::BodyMedium).size, 400, indigo(), m_details);
                text->setObjectName(QStringLiteral("objective"));
                line->addWidget(text, 1);
                details->addLayout(line);
                details->addSpacing(6);
            }
        }
        layout->addWidget(m_details);
        m_details->hide();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_tile && event->type() == QEvent::MouseButtonRelease) {
            m_details->setVisible(!m_details->isVisible());
            m_arrow->setText(m_details->isVisible() ? glyph::expandLess : glyph::expandMore);
            return true;
        }
        return QFrame::eventFilter(watched, event);
    }

private:
    QWidget *m_tile;
    QWidget *m_details;
    QLabel *m_arrow;
};

// Four equal cells, one per step: a bar filled up to the current step and the step's name.
class StepProgressBar : public QWidget {
public:
    static constexpr int kColourMs = 250;

    StepProgressBar(std::function<void(int)> onTap, QWidget *parent = nullptr) : QWidget(parent), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("basicStepBar"));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(4 + 7 + 5 + Typography::scaledPx(11.5) + 6 + 4);
        m_fade = new QVariantAnimation(this);
        m_fade->setDuration(kColourMs);
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_t = v.toDouble();
            update();
        });
    }
    void setCurrent(int step)
    {
        if (step == m_current) return;
        m_previous = m_current;
        m_current = step;
        m_t = 0;
        if (ReducedMotion::animationsDisabled()) m_t = 1;
        else m_fade->start();
        update();
    }
    QRect cellRect(int i) const
    {
        const double w = width() / double(BasicComputingLessonScreen::kStepCount);
        return QRect(int(i * w), 0, int(w), height());
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        for (int i = 0; i < BasicComputingLessonScreen::kStepCount; ++i)
            if (cellRect(i).contains(event->position().toPoint())) {
                Haptics::selectionClick();
                m_onTap(i);
                return;
            }
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ColorScheme &c = viewScheme();
        const QStringList labels = BasicComputingLessonScreen::stepLabels();
        for (int i = 0; i < BasicComputingLessonScreen::kStepCount; ++i) {
            const QRect cell = cellRect(i).adjusted(3, 4, -3, -4);
            const QColor from = i <= m_previous ? c.primary : c.surfaceContainerHighest;
            const QColor to = i <= m_current ? c.primary : c.surfaceContainerHighest;
            p.setPen(Qt::NoPen);
            p.setBrush(mix(from, to, m_t));
            p.drawRoundedRect(QRectF(cell.left(), cell.top(), cell.width(), 7), 3.5, 3.5);
            p.setFont(Typography::font(11.5, i == m_current ? 900 : 600));
            p.setPen(i == m_current ? c.primary : c.onSurfaceVariant);
            p.drawText(QRect(cell.left(), cell.top() + 12, cell.width(), cell.height() - 12), Qt::AlignHCenter | Qt::AlignTop,
                       p.fontMetrics().elidedText(labels[i], Qt::ElideRight, cell.width()));
        }
    }

private:
    static QColor mix(const QColor &a, const QColor &b, double t)
    {
        auto lerp = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
        return QColor(lerp(a.red(), b.red()), lerp(a.green(), b.green()), lerp(a.blue(), b.blue()), lerp(a.alpha(), b.alpha()));
    }

    std::function<void(int)> m_onTap;
    QVariantAnimation *m_fade;
    int m_current = 0;
    int m_previous = 0;
    double m_t = 1;
};

// The goal preview: a dimmed scrim and, at the bottom, every goal of the lesson at once.
class LessonGoalSheet : public QWidget {
public:
    static constexpr int kMaxWidth = 620;

    LessonGoalSheet(const QStringList &goals, std::function<void()> dismiss, QWidget *parent) : QWidget(parent), m_dismiss(std::move(dismiss))
    {
        setObjectName(QStringLiteral("basicGoalSheet"));
        const ColorScheme &c = viewScheme();
        m_card = new QFrame(this);
        m_card->setObjectName(QStringLiteral("basicGoalCard"));
        styleFromLook(m_card, [] { return QStringLiteral("QFrame#basicGoalCard { background: %1; border-top-left-radius: 28px; border-top-right-radius: 28px; }")
                                  .arg(viewScheme().surface.name()); });
        auto *cardLayout = new QVBoxLayout(m_card);
        cardLayout->setContentsMargins(0, 0, 0, 0);
        QVBoxLayout *layout = nullptr;
        m_scroll = basictrack::scrollingList(QMargins(20, 12, 20, 20), &layout);
        m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        QWidget *content = m_scroll->widget();
        auto *handle = new QFrame(content);
        handle->setFixedSize(38, 4);
        styleFromLook(handle, [] { return QStringLiteral("background: %1; border-radius: 2px;").arg(viewScheme().outlineVariant.name()); });
        layout->addWidget(handle, 0, Qt::AlignHCenter);
        layout->addSpacing(18);
        auto *top = new QHBoxLayout;
        top->setSpacing(12);
        QLabel *flag = themedGlyph(glyph::flag, 22, &ColorScheme::onPrimaryContainer, content);
        flag->setFixedSize(44, 44);
        styleFromLook(flag, [] { return QStringLiteral("background: %1; border-radius: 22px; color: %2;").arg(viewScheme().primaryContainer.name(), viewScheme().onPrimaryContainer.name()); });
        top->addWidget(flag);
        top->addWidget(styledText(QStringLiteral("Today's goal"), Typography::spec(TextStyle::TitleLarge).size, 900, {}, content), 1);
        layout->addLayout(top);
        layout->addSpacing(14);
        for (int i = 0; i < goals.size(); ++i) {
            auto *line = new QHBoxLayout;
            line->setSpacing(10);
            QLabel *check = themedGlyph(glyph::checkCircle, 18, &ColorScheme::primary, content);
            line->addWidget(check, 0, Qt::AlignTop);
            QLabel *goal = styledText(goals[i], Typography::spec(TextStyle::BodyLarge).size, 600, {}, content);
            goal->setObjectName(QStringLiteral("goalText"));
            line->addWidget(goal, 1);
            layout->addLayout(line);
            if (i + 1 < goals.size()) layout->addSpacing(10);
        }
        layout->addSpacing(12);
        auto *start = new FilledButton(glyph::play + QStringLiteral("  Start lesson"), content);
        start->setObjectName(QStringLiteral("startLesson"));
        connect(start, &QPushButton::clicked, this, [this] { m_dismiss(); });
        layout->addWidget(start);
        cardLayout->addWidget(m_scroll);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, int(0.32 * 255)));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (!m_card->geometry().contains(event->position().toPoint())) m_dismiss();
    }
    void resizeEvent(QResizeEvent *) override
    {
        // As tall as its content, scrolling once that is taller than the page.
        const int w = std::min(kMaxWidth, width());
        QWidget *content = m_scroll->widget();
        const int wanted = content->layout()->hasHeightForWidth() ? content->layout()->totalHeightForWidth(w) : content->sizeHint().height();
        const int h = std::min(std::max(wanted, content->minimumSizeHint().height()), height());
        m_card->setGeometry((width() - w) / 2, height() - h, w, h);
    }

private:
    std::function<void()> m_dismiss;
    QFrame *m_card = nullptr;
    QScrollArea *m_scroll = nullptr;
};

} // namespace

BasicComputingLessonScreen::BasicComputingLessonScreen(QString assetPath, QWidget *parent) : QWidget(parent), m_assetPath(std::move(assetPath))
{
    setObjectName(QStringLiteral("basicComputingLessonScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_appBar = new AppBar(tr("Basic Computing"), this);
    layout->addWidget(m_appBar);
    m_body = new basictrack::LoadingBody(this);
    m_body->installEventFilter(this);
    layout->addWidget(m_body, 1);
    runWithoutWaiting(load());
}

BasicComputingLessonScreen::~BasicComputingLessonScreen()
{
    if (!continueOffscreen()) NarrationService::stop();
}

QStringList BasicComputingLessonScreen::goalsOf(const LessonContent &lesson)
{
    return lesson.lessonOutcomes.isEmpty() ? lesson.topicObjectives : lesson.lessonOutcomes;
}

QStringList BasicComputingLessonScreen::stepLabels()
{
    return {QStringLiteral("Learn"), QStringLiteral("Try it"), QStringLiteral("Practice"), QStringLiteral("Check yourself")};
}

QCoro::Task<> BasicComputingLessonScreen::load()
{
    QPointer<BasicComputingLessonScreen> self(this);
    std::optional<LessonContent> lesson;
    QString error;
    try {
        const QString text = co_await loadJsonAssetString(m_assetPath);
        lesson = LessonContent::fromJson(fields::parseJsonObject(text, m_assetPath));
    } catch (const ContentError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    if (!lesson) {
        // Never an endless spinner: the reason shows, with a way back.
        m_body->showFailure(tr("Could not load this lesson: ") + error);
        emit loadFinished();
        co_return;
    }
    const bool seen = Store::get(StoreKeys::basicGoalSeen(lesson->id)) == Value(true);
    m_lesson = std::move(lesson);
    m_showGoalPreview = !goalsOf(*m_lesson).isEmpty() && !seen;
    buildPage();
    if (m_showGoalPreview) {
        m_goalSheet = new LessonGoalSheet(goalsOf(*m_lesson), [this] { dismissGoalPreview(); }, m_body);
        m_goalSheet->show();
        layoutOverlay();
    }
    emit loadFinished();
}

void BasicComputingLessonScreen::buildPage()
{
    QVBoxLayout *outer = nullptr;
    m_scroll = basictrack::scrollingList(QMargins(16, 18, 16, 32), &outer);
    m_scroll->setObjectName(QStringLiteral("basicLessonScroll"));
    m_appBar->followScrolling(m_scroll);

    auto *centre = new QHBoxLayout;
    outer->addLayout(centre);
    QWidget *page = m_scroll->widget();
    auto *columnWidget = new QWidget(page);
    columnWidget->setMaximumWidth(kMaxContentWidth);
    // Centred: the stretches take what the column cannot.
    centre->addStretch(0);
    centre->addWidget(columnWidget, 1);
    centre->addStretch(0);
    m_page = new QVBoxLayout(columnWidget);
    m_page->setContentsMargins(0, 0, 0, 0);
    m_page->setSpacing(0);
    m_header = new LessonHeader(*m_lesson, columnWidget);
    m_page->addWidget(m_header);
    m_page->addSpacing(12);
    m_stepBar = new StepProgressBar([this](int step) { goToStep(step); }, columnWidget);
    m_page->addWidget(m_stepBar);
    m_page->addSpacing(14);
    m_stepBody = new QWidget(columnWidget);
    m_stepBody->setObjectName(QStringLiteral("stepBody"));
    auto *bodyLayout = new QVBoxLayout(m_stepBody);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_page->addWidget(m_stepBody);
    m_page->addStretch(1);
    m_body->showContent(m_scroll);
    showStep(false);
    layoutOverlay();
}

void BasicComputingLessonScreen::showStep(bool animate)
{
    if (m_step) {
        m_step->hide();
        m_stepBody->layout()->removeWidget(m_step);
        m_step->deleteLater();
    }
    const LessonContent &lesson = *m_lesson;
    switch (m_stepIndex) {
    case Learn: m_step = new basictrack::LearnStep(lesson); break;
    case TryIt: m_step = new basictrack::TryItStep(lesson); break;
    case Practice: m_step = new basictrack::PracticeStep(lesson); break;
    case CheckYourself: m_step = new basictrack::QuizStep(lesson); break;
    default: m_step = new QWidget; break;
    }
    m_step->setParent(m_stepBody);
    m_stepBody->layout()->addWidget(m_step);
    m_step->show();
    if (animate) slideFadeIn(m_step, kStepSwitchMs, 0.06);
    static_cast<StepProgressBar *>(m_stepBar)->setCurrent(m_stepIndex);
}

void BasicComputingLessonScreen::goToStep(int index)
{
    if (!m_lesson || index == m_stepIndex || index < 0 || index >= kStepCount) return;
    if (!continueOffscreen()) NarrationService::stop();
    m_stepIndex = index;
    showStep(true);
}

void BasicComputingLessonScreen::dismissGoalPreview()
{
    if (!m_lesson || !m_showGoalPreview) return;
    Store::put(StoreKeys::basicGoalSeen(m_lesson->id), true);   // not awaited: at worst the preview shows again
    m_showGoalPreview = false;
    if (m_goalSheet) {
        m_goalSheet->hide();
        m_goalSheet->deleteLater();
    }
    m_goalSheet = nullptr;
}

void BasicComputingLessonScreen::layoutOverlay()
{
    if (m_scroll && m_scroll->widget()) {
        const int side = m_body->width() >= 600 ? 28 : 16;
        m_scroll->widget()->layout()->setContentsMargins(side, 18, side, 32);
    }
    if (m_goalSheet) {
        m_goalSheet->setGeometry(m_body->rect());
        m_goalSheet->raise();
    }
}

bool BasicComputingLessonScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && event->type() == QEvent::Resize) layoutOverlay();
    return QWidget::eventFilter(watched, event);
}
