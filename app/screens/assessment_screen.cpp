#include "screens/assessment_screen.h"

#include "helpers/asset_bundle.h"
#include "models/content_error.h"
#include "models/json_fields.h"
#include "widgets/card_kit.h"
#include "services/exam_mode_service.h"
#include "services/sync_queue_service.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/palette.h"
#include "ui/app_bar.h"
#include "ui/app_lifecycle.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/card.h"
#include "ui/dialog_content.h"
#include "ui/flow_layout.h"
#include "ui/haptics.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/text_field.h"
#include "ui/tinted_icon.h"
#include "ui/scroll_bar_room.h"
#include "widgets/exam_dialogs.h"
#include "widgets/exam_kit.h"
#include "widgets/growing_text_edit.h"
#include "widgets/simulation_view.h"
#include "ui/labels.h"

#include <array>
#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <chrono>
#include <random>
#include <tuple>

using namespace Qt::StringLiterals;
using cardkit::withAlpha;
using examkit::iconButton;
using examkit::ink;
using examkit::mutedInk;

namespace {

constexpr QRgb kMarkIndigo = palette::kMidIndigo;
constexpr QRgb kLightBlue = palette::kLightBlue;

// A rounded box tinted with one colour, edged in it.
cardkit::Surface *tintedBox(const QColor &colour, double alpha = 0.10)
{
    auto *box = new cardkit::Surface;
    box->setFill(withAlpha(colour, alpha));
    box->setBorder(withAlpha(colour, 0.5), 1);
    box->setRadius(10);
    return box;
}

QVBoxLayout *cardColumn(QWidget *card, int spacing = 8)
{
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(spacing);
    return column;
}

void addBullets(QVBoxLayout *column, const QStringList &lines)
{
    for (const QString &line : lines) column->addWidget(wrapped(styledText(u"• "_s + line, 14, QFont::Normal, &ColorScheme::onSurface)));
}


QWidget *infoPill(const QString &icon, QLabel **text)
{
    auto *pill = new cardkit::Surface;
    pill->setFill(withAlpha(QColor(kMarkIndigo), 0.08));
    pill->setBorder(withAlpha(QColor(kMarkIndigo), 0.3), 1);
    pill->setRadius(16);
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(10, 6, 12, 6);
    row->setSpacing(6);
    row->addWidget(iconLabel(icon, 16, QColor(kMarkIndigo)));
    *text = styledText({}, 13, QFont::DemiBold, &ColorScheme::onSurface);
    row->addWidget(*text);
    return pill;
}

QWidget *sectionTitle(const QString &icon, const QString &title, const QString &subtitle)
{
    auto *w = new QWidget;
    w->setObjectName(u"section"_s);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 12, 0, 2);
    row->setSpacing(8);
    row->addWidget(iconLabel(icon, 20, QColor(kMarkIndigo)));
    // Side by side, each wrapping in a narrow window or at large text.
    row->addWidget(wrapped(styledText(title, 17, QFont::Bold, &ColorScheme::onSurface)));
    row->addWidget(wrapped(styledText(subtitle, 13, QFont::Normal, &ColorScheme::onSurfaceVariant)), 1);
    return w;
}

} // namespace

namespace assessment {

// One option of a choice card; its look tells whether it is chosen, and once revealed whether it was right.
class OptionChoice : public cardkit::Surface {
public:
    OptionChoice(const QString &text, std::function<void()> onTap) : m_onTap(std::move(onTap))
    {
        setObjectName(u"option"_s);
        setRadius(10);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        m_icon = new QLabel;
        m_icon->setFixedSize(20, 20);
        row->addWidget(m_icon);
        m_text = wrapped(styledText(text, 14, QFont::Normal, &ColorScheme::onSurface));
        row->addWidget(m_text, 1);
        followLook(this, [this] {
            if (!m_look.isEmpty()) show(m_shown[0], m_shown[1], m_shown[2], m_shown[3]);
        });
    }
    QString text() const { return m_text->text(); }

    void show(bool selected, bool correct, bool wrong, bool revealed)
    {
        m_shown = {selected, correct, wrong, revealed};
        QColor colour;
        QString icon;
        if (correct) std::tie(m_look, colour, icon) = std::tuple(u"correct"_s, QColor(palette::kGreen), u"tick"_s);
        else if (wrong) std::tie(m_look, colour, icon) = std::tuple(u"wrong"_s, QColor(palette::kRed), u"warning"_s);
        else if (selected) std::tie(m_look, colour, icon) = std::tuple(u"selected"_s, QColor(kMarkIndigo), u"verified"_s);
        else std::tie(m_look, colour, icon) = std::tuple(u"plain"_s, mutedInk(), QString());
        setProperty("look", m_look);
        if (m_look == u"plain") {
            setFill(&ColorScheme::surface);
            setBorder(&ColorScheme::outlineVariant, 1);
            QPixmap ring(20 * devicePixelRatioF(), 20 * devicePixelRatioF());
            ring.setDevicePixelRatio(devicePixelRatioF());
            ring.fill(Qt::transparent);
            QPainter p(&ring);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(colour, 2));
            p.drawEllipse(QRectF(2, 2, 16, 16));
            m_icon->setPixmap(ring);
        } else {
            setFill(withAlpha(colour, 0.10));
            setBorder(colour, 1.4);
            m_icon->setPixmap(cardkit::icon(icon, 20, colour));
        }
        setTapAction(revealed ? std::function<void()>() : m_onTap);
    }

private:
    std::function<void()> m_onTap;
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    QString m_look;
    std::array<bool, 4> m_shown{};
};

class ChoiceQuestionCard : public Card {
public:
    ChoiceQuestionCard(int number, const AssessmentChoiceQuestion &question, std::function<void(QString)> onChoose)
        : m_question(question), m_onChoose(std::move(onChoose))
    {
        setObjectName(u"choice_"_s + question.id);
        auto *column = cardColumn(this);
        column->addWidget(wrapped(styledText(u"%1. %2"_s.arg(number).arg(question.prompt), 15, QFont::Bold, &ColorScheme::onSurface)));
        m_options = new QVBoxLayout;
        m_options->setSpacing(8);
        column->addLayout(m_options);
        m_verdictBox = new cardkit::Surface;
        auto *verdictColumn = cardColumn(m_verdictBox);
        verdictColumn->setContentsMargins(12, 10, 12, 10);
        m_verdict = wrapped(styledText({}, 14, QFont::Bold, &ColorScheme::onSurface));
        m_verdict->setObjectName(u"verdict"_s);
        verdictColumn->addWidget(m_verdict);
        column->addWidget(m_verdictBox);
    }
    const AssessmentChoiceQuestion &question() const { return m_question; }
    QList<OptionChoice *> options() const { return m_rows; }

    void show(const QStringList &order, const std::optional<QString> &chosen, bool revealed)
    {
        if (order != m_order) {
            qDeleteAll(m_rows);
            m_rows.clear();
            m_order = order;
            for (const QString &option : order) {
                auto *row = new OptionChoice(option, [this, option] {
                    Haptics::selectionClick();
                    m_onChoose(option);
                });
                m_options->addWidget(row);
                m_rows.append(row);
            }
        }
        for (OptionChoice *row : m_rows) {
            const bool selected = chosen && *chosen == row->text();
            const bool correct = revealed && m_question.isCorrect(row->text());
            row->show(selected, correct, revealed && selected && !correct, revealed);
        }
        const bool verdict = revealed && chosen.has_value();
        m_verdictBox->setVisible(verdict);
        if (!verdict) return;
        const bool right = m_question.isCorrect(*chosen);
        QStringList lines{right ? u"Correct."_s : u"Not correct. The correct answer is highlighted in green."_s};
        if (const auto feedback = m_question.feedbackFor(*chosen); feedback && !feedback->isEmpty()) lines.append(*feedback);
        m_verdict->setText(lines.join(u'\n'));
        const QColor colour(right ? palette::kGreen : palette::kRed);
        m_verdictBox->setFill(withAlpha(colour, 0.10));
        m_verdictBox->setBorder(withAlpha(colour, 0.5), 1);
    }

private:
    AssessmentChoiceQuestion m_question;
    std::function<void(QString)> m_onChoose;
    QVBoxLayout *m_options = nullptr;
    QStringList m_order;
    QList<OptionChoice *> m_rows;
    cardkit::Surface *m_verdictBox = nullptr;
    QLabel *m_verdict = nullptr;
};

class TheoryQuestionCard : public Card {
public:
    TheoryQuestionCard(int number, const AssessmentTheoryQuestion &question, std::function<void()> onEdit) : m_id(question.id)
    {
        setObjectName(u"theory_"_s + question.id);
        auto *column = cardColumn(this);
        column->addWidget(wrapped(styledText(u"%1. %2"_s.arg(number).arg(question.question), 15, QFont::Bold, &ColorScheme::onSurface)));
        m_answer = new GrowingTextEdit(u"Write your answer here..."_s, 3, 5);
        m_answer->setObjectName(u"answer"_s);
        connect(m_answer, &QPlainTextEdit::textChanged, this, std::move(onEdit));
        column->addWidget(m_answer);
        m_rubric = new QWidget;
        auto *rubric = new QVBoxLayout(m_rubric);
        rubric->setContentsMargins(0, 4, 0, 0);
        rubric->addWidget(styledText(u"Teacher review guide:"_s, 14, QFont::Bold, &ColorScheme::onSurface));
        addBullets(rubric, question.rubric);
        column->addWidget(m_rubric);
    }
    QString id() const { return m_id; }
    QPlainTextEdit *answer() const { return m_answer; }
    void show(bool submitted)
    {
        m_answer->setReadOnly(submitted);
        m_rubric->setVisible(submitted);
    }

private:
    QString m_id;
    QPlainTextEdit *m_answer = nullptr;
    QWidget *m_rubric = nullptr;
};

class CreationTaskCard : public Card {
public:
    CreationTaskCard(int number, const AssessmentCreationTask &task, std::function<void()> onEdit) : m_id(task.id)
    {
        setObjectName(u"creation_"_s + task.id);
        auto *column = cardColumn(this);
        column->addWidget(wrapped(styledText(u"%1. %2"_s.arg(number).arg(task.title), 15, QFont::Bold, &ColorScheme::onSurface)));
        column->addWidget(wrapped(styledText(task.prompt, 14, QFont::Normal, &ColorScheme::onSurface)));
        const bool activity = task.simulationFile && !task.simulationFile->isEmpty();
        if (activity) column->addWidget(new SimulationView(*task.simulationFile, task.title));
        m_response = activity ? new GrowingTextEdit(u"Write the document title or a short note for your teacher..."_s, 2, 3)
                              : new GrowingTextEdit(u"Create your document text here..."_s, 7, 10);
        m_response->setObjectName(u"response"_s);
        connect(m_response, &QPlainTextEdit::textChanged, this, onEdit);
        column->addWidget(m_response);
        column->addWidget(styledText(u"Teacher checklist:"_s, 14, QFont::Bold, &ColorScheme::onSurface));
        addBullets(column, task.checklist);

        auto *extension = tintedBox(QColor(kLightBlue), 0.08);
        auto *ext = cardColumn(extension, 6);
        ext->addWidget(wrapped(styledText(u"Extension (recommended by your teacher)"_s, 12, QFont::Bold, QColor(kLightBlue))));
        ext->addWidget(wrapped(styledText(u"Before you submit, if you have access to a real computer or phone, try doing this same task there too — it shows you can use the real software, not just this app."_s,
                               13, QFont::Normal, &ColorScheme::onSurface)));
        // The box's own text would not wrap; a wrapped label beside it ticks the box too.
        const QString tickText = u"I also did a similar task in the real MS Word / Excel / PowerPoint (or Google equivalent) on a computer or phone, not just here in the app."_s;
        m_realWorld = new QCheckBox;
        m_realWorld->setObjectName(u"realWorld"_s);
        m_realWorld->setAccessibleName(tickText);
        m_tickLabel = wrapped(styledText(tickText, 13, QFont::Normal, &ColorScheme::onSurface));
        m_tickLabel->installEventFilter(this);
        auto *tickRow = new QHBoxLayout;
        tickRow->setSpacing(8);
        tickRow->addWidget(m_realWorld, 0, Qt::AlignTop);
        tickRow->addWidget(m_tickLabel, 1);
        ext->addLayout(tickRow);
        auto *where = new TextField(u"Where did you do this?"_s);
        where->setObjectName(u"realWorldWhere"_s);
        where->setHintText(u"e.g. school computer lab, phone app, cyber café"_s);
        where->setMaxLength(200);
        m_where = where;
        ext->addWidget(m_where);
        connect(m_realWorld, &QCheckBox::toggled, this, [this, onEdit](bool) {
            m_where->setVisible(m_realWorld->isChecked());
            onEdit();
        });
        m_where->setVisible(false);
        column->addWidget(extension);
    }
    QString id() const { return m_id; }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_tickLabel && event->type() == QEvent::MouseButtonRelease && m_realWorld->isEnabled()) m_realWorld->toggle();
        return Card::eventFilter(watched, event);
    }
    QPlainTextEdit *response() const { return m_response; }
    QCheckBox *realWorld() const { return m_realWorld; }
    QLineEdit *where() const { return m_where; }
    void show(bool submitted)
    {
        m_response->setReadOnly(submitted);
        m_realWorld->setEnabled(!submitted);
        m_where->setReadOnly(submitted);
        m_where->setVisible(m_realWorld->isChecked());
    }

private:
    QString m_id;
    QPlainTextEdit *m_response = nullptr;
    QCheckBox *m_realWorld = nullptr;
    QLabel *m_tickLabel = nullptr;
    QLineEdit *m_where = nullptr;
};

} // namespace assessment

using namespace assessment;

AssessmentScreen::TestHooks &AssessmentScreen::testHooks()
{
    static TestHooks hooks;
    return hooks;
}

AssessmentScreen::AssessmentScreen(QString asset, QWidget *parent) : QWidget(parent), m_asset(std::move(asset))
{
    setObjectName(u"assessmentScreen"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_appBar = new AppBar(u"Sub-strand Assessment"_s, this);
    column->addWidget(m_appBar);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(u"status"_s);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_status->setText(u"Loading…"_s);
    m_pages->addWidget(m_status);

    m_countdown = new QTimer(this);
    m_countdown->setInterval(1000);
    connect(m_countdown, &QTimer::timeout, this, &AssessmentScreen::tick);

    new PopGuard(this, [this] {
        if (!isRunning()) return true;
        runWithoutWaiting(leave());
        return false;
    });
    connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, [this](AppLifecycle::State s) { onLifecycle(int(s)); });
    runWithoutWaiting(loadAssessment());
}

AssessmentScreen::~AssessmentScreen()
{
    runWithoutWaiting(ExamModeService::stop());
}

QString AssessmentScreen::timeLabel(int seconds)
{
    const int s = std::max(0, seconds);
    return u"%1:%2"_s.arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QCoro::Task<> AssessmentScreen::loadAssessment()
{
    QPointer<AssessmentScreen> self(this);
    std::optional<AssessmentContent> content;
    QString error;
    try {
        const QString text = co_await loadJsonAssetString(m_asset);
        if (!self) co_return;
        content = AssessmentContent::fromJson(fields::parseJsonObject(text, u"The assessment"_s));
    } catch (const ContentError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromStdString(e.what());
    }
    if (!self) co_return;
    if (!content) {
        m_loadError = error;
        m_status->setText(u"Could not load assessment: "_s + error);
        emit loadFinished();
        co_return;
    }
    m_content = std::move(content);
    buildBody();
    fitWidth();
    prepareAttempt();
    refresh();
    emit loadFinished();
}

void AssessmentScreen::buildBody()
{
    m_gate = buildGate();
    m_pages->addWidget(m_gate);

    m_scroll = new QScrollArea;
    keepScrollBarRoom(m_scroll);
    m_scroll->setObjectName(u"assessmentScroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_appBar->followScrolling(m_scroll);
    auto *body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(16, 16, 16, 28);
    m_column->setSpacing(12);

    m_banner = tintedBox(QColor(palette::kOrange));
    m_banner->setObjectName(u"examBanner"_s);
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(12, 10, 12, 10);
    m_bannerIcon = new QLabel;
    m_bannerIcon->setFixedSize(20, 20);
    bannerRow->addWidget(m_bannerIcon);
    m_bannerText = wrapped(styledText({}, 13, QFont::Bold, ink()));
    bannerRow->addWidget(m_bannerText, 1);
    m_column->addWidget(m_banner);

    m_column->addWidget(buildHeader());
    m_column->addWidget(buildLearnerCard());
    m_column->addWidget(buildInstructionsCard());

    const auto edit = [this] { onEdit(); };
    const auto choiceCards = [this](const QList<AssessmentChoiceQuestion> &questions) {
        int n = 0;
        for (const AssessmentChoiceQuestion &q : questions) {
            auto *card = new ChoiceQuestionCard(++n, q, [this, id = q.id](const QString &option) { choose(id, option); });
            m_choiceCards.append(card);
            m_column->addWidget(card);
        }
    };
    m_column->addWidget(sectionTitle(u"computer"_s, u"Practical scenarios"_s, u"Auto-marked practical choices"_s));
    choiceCards(m_content->practicalTasks);
    if (!m_content->creationTasks.isEmpty()) {
        m_column->addWidget(sectionTitle(u"draw"_s, u"Create / build task"_s, u"Teacher-reviewed practical evidence"_s));
        int n = 0;
        for (const AssessmentCreationTask &t : m_content->creationTasks) {
            auto *card = new CreationTaskCard(++n, t, edit);
            m_creationCards.append(card);
            m_column->addWidget(card);
        }
    }
    m_column->addWidget(sectionTitle(u"clipboard"_s, u"Multiple choice"_s, u"Options change position on every reset"_s));
    choiceCards(m_content->multipleChoice);
    m_column->addWidget(sectionTitle(u"open_book"_s, u"Theory questions"_s, u"Saved for teacher review"_s));
    int n = 0;
    for (const AssessmentTheoryQuestion &q : m_content->theoryQuestions) {
        auto *card = new TheoryQuestionCard(++n, q, edit);
        m_theoryCards.append(card);
        m_column->addWidget(card);
    }

    m_resultCard = tintedBox(QColor(palette::kGreen), 0.10);
    m_resultCard->setObjectName(u"resultCard"_s);
    auto *result = cardColumn(m_resultCard, 6);
    result->addWidget(styledText(u"Submitted"_s, 18, QFont::Bold, QColor(palette::kGreen)));
    m_resultScore = wrapped(styledText({}, 14, QFont::Normal, &ColorScheme::onSurface));
    result->addWidget(m_resultScore);
    result->addWidget(wrapped(styledText(u"Theory responses submitted: %1 for teacher review"_s.arg(m_content->theoryQuestions.size()), 14, QFont::Normal, &ColorScheme::onSurface)));
    if (!m_content->creationTasks.isEmpty())
        result->addWidget(wrapped(styledText(u"Creation tasks submitted: %1 for teacher review"_s.arg(m_content->creationTasks.size()), 14, QFont::Normal, &ColorScheme::onSurface)));
    result->addWidget(wrapped(styledText(u"LAN Teacher Mode will use this same result format for class collection."_s, 14, QFont::Bold, &ColorScheme::onSurface)));
    m_column->addWidget(m_resultCard);

    m_saveFailedCard = tintedBox(QColor(palette::kRed), 0.10);
    m_saveFailedCard->setObjectName(u"saveFailedCard"_s);
    auto *failed = cardColumn(m_saveFailedCard, 8);
    failed->addWidget(styledText(u"Not saved"_s, 18, QFont::Bold, QColor(palette::kRed)));
    failed->addWidget(wrapped(styledText(u"Your answers could not be saved on this device. Try again, or tell your teacher."_s, 14, QFont::Normal, &ColorScheme::onSurface)));
    auto *retry = iconButton<FilledButton>(u"Try again"_s, u"replay"_s, u"retrySave"_s);
    connect(retry, &QPushButton::clicked, this, [this] { runWithoutWaiting(saveRecord()); });
    failed->addWidget(retry, 0, Qt::AlignLeft);
    m_column->addWidget(m_saveFailedCard);
    m_column->addStretch(1);

    m_scroll->setWidget(body);
    m_pages->addWidget(m_scroll);
}

QWidget *AssessmentScreen::buildHeader()
{
    auto *card = new Card;
    card->setObjectName(u"assessmentHeader"_s);
    auto *column = cardColumn(card);
    column->addWidget(wrapped(styledText(m_content->title, 22, QFont::Bold, &ColorScheme::onSurface)));
    column->addWidget(wrapped(styledText(m_content->subStrand, 14, QFont::Normal, &ColorScheme::onSurfaceVariant)));
    auto *flow = new QWidget;
    auto *row = new FlowLayout(10, 10, flow);
    row->addWidget(infoPill(u"hourglass"_s, &m_timePill));
    row->addWidget(infoPill(u"replay"_s, &m_attemptPill));
    row->addWidget(infoPill(u"bar_chart"_s, &m_scorePill));
    m_timePill->setObjectName(u"timePill"_s);
    m_attemptPill->setObjectName(u"attemptPill"_s);
    m_scorePill->setObjectName(u"scorePill"_s);

    auto *timer = new QWidget;
    // At least this wide; wider when the text size needs it for the field's label.
    timer->setMinimumWidth(210);
    timer->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *timerColumn = new QVBoxLayout(timer);
    timerColumn->setContentsMargins(0, 0, 0, 0);
    timerColumn->setSpacing(2);
    m_timerField = new TextField(u"Teacher timer (minutes)"_s);
    m_timerField->setObjectName(u"timerField"_s);
    m_timerField->setInputMethodHints(Qt::ImhDigitsOnly);
    m_timerField->setMaxLength(12);
    connect(m_timerField, &QLineEdit::returnPressed, this, &AssessmentScreen::applyTime);
    timerColumn->addWidget(m_timerField);
    m_timerHelp = styledText({}, 12, QFont::Normal, &ColorScheme::onSurfaceVariant);
    timerColumn->addWidget(m_timerHelp);
    row->addWidget(timer);

    m_applyButton = iconButton<OutlinedButton>(u"Apply time"_s, u"hourglass"_s, u"applyTime"_s);
    connect(m_applyButton, &QPushButton::clicked, this, &AssessmentScreen::applyTime);
    m_startButton = iconButton<OutlinedButton>(u"Start timer"_s, u"play_arrow"_s, u"startTimer"_s);
    connect(m_startButton, &QPushButton::clicked, this, [this] { runWithoutWaiting(startTimer()); });
    m_resetButton = iconButton<OutlinedButton>(u"Reset & shuffle"_s, u"swap"_s, u"reset"_s);
    connect(m_resetButton, &QPushButton::clicked, this, &AssessmentScreen::resetAttempt);
    m_submitButton = iconButton<FilledButton>(u"Submit"_s, u"tick"_s, u"submit"_s);
    connect(m_submitButton, &QPushButton::clicked, this, [this] { runWithoutWaiting(submit()); });
    for (QPushButton *b : {m_applyButton, m_startButton, m_resetButton, m_submitButton}) row->addWidget(b);
    column->addWidget(flow);
    return card;
}

QWidget *AssessmentScreen::buildLearnerCard()
{
    auto *card = new Card;
    card->setObjectName(u"learnerDetails"_s);
    auto *column = cardColumn(card);
    auto *flow = new QWidget;
    auto *row = new FlowLayout(12, 10, flow);
    const auto field = [this, row](const QString &label, const QString &name) {
        auto *f = new TextField(label);
        f->setObjectName(name);
        f->setMaxLength(120);
        row->addWidget(f);
        m_learnerFields.append(f);
        return f;
    };
    m_learnerName = field(u"Learner name"_s, u"learnerName"_s);
    m_indexNumber = field(u"Index number"_s, u"indexNumber"_s);
    m_className = field(u"Class"_s, u"className"_s);
    column->addWidget(flow);
    return card;
}

QWidget *AssessmentScreen::buildInstructionsCard()
{
    auto *card = new Card;
    card->setObjectName(u"instructions"_s);
    auto *column = cardColumn(card, 6);
    column->addWidget(styledText(u"Instructions"_s, 16, QFont::Bold, &ColorScheme::onSurface));
    addBullets(column, m_content->instructions);
    return card;
}

QWidget *AssessmentScreen::buildGate()
{
    auto *gate = new QWidget;
    gate->setObjectName(u"startGate"_s);
    auto *outer = new QVBoxLayout(gate);
    outer->addStretch(1);
    auto *inner = new QWidget;
    inner->setMaximumWidth(440);
    auto *column = new QVBoxLayout(inner);
    column->setSpacing(14);
    column->addWidget(iconLabel(u"lock"_s, 64, QColor(kMarkIndigo)), 0, Qt::AlignHCenter);
    auto *heading = styledText(u"This exam is locked"_s, 22, QFont::Bold, &ColorScheme::onSurface);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    auto *text = wrapped(styledText(u"Your teacher will give you a code to start. Once you begin, the screen stays locked to this app until you submit."_s,
                         14, QFont::Normal, &ColorScheme::onSurfaceVariant));
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    m_startCodeField = new QLineEdit;
    m_startCodeField->setObjectName(u"startCode"_s);
    m_startCodeField->setPlaceholderText(u"START CODE"_s);
    m_startCodeField->setAlignment(Qt::AlignCenter);
    m_startCodeField->setInputMethodHints(Qt::ImhUppercaseOnly);
    m_startCodeField->setMaxLength(64);
    QFont big = m_startCodeField->font();
    // The theme sizes fonts in pixels, where the point size reads as -1.
    if (big.pixelSize() > 0)
        big.setPixelSize(qRound(big.pixelSize() * 1.6));
    else
        big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    big.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    m_startCodeField->setFont(big);
    connect(m_startCodeField, &QLineEdit::returnPressed, this, &AssessmentScreen::tryBeginWithCode);
    column->addWidget(m_startCodeField);
    auto *start = iconButton<FilledButton>(u"Start exam"_s, u"play_arrow"_s, u"startExam"_s);
    connect(start, &QPushButton::clicked, this, &AssessmentScreen::tryBeginWithCode);
    column->addWidget(start);
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(inner, 4);
    centre->addStretch(1);
    outer->addLayout(centre);
    outer->addStretch(1);
    return gate;
}

void AssessmentScreen::prepareAttempt()
{
    m_preparing = true;
    const quint64 seed = testHooks().seed.value_or(quint64(QDateTime::currentMSecsSinceEpoch()) * 1000
                                                   + quint64(std::chrono::steady_clock::now().time_since_epoch().count() % 1000));
    std::mt19937_64 random(seed);
    if (m_timerField->text().trimmed().isEmpty()) m_timerField->setText(AssessmentAttempt::initialTimerText(*m_content));
    m_answers.clear();
    m_shuffled.clear();
    for (const AssessmentChoiceQuestion &q : m_content->autoMarked()) {
        QStringList options = q.options;
        std::shuffle(options.begin(), options.end(), random);
        m_shuffled.insert(q.id, options);
    }
    for (TheoryQuestionCard *card : m_theoryCards) card->answer()->clear();
    for (CreationTaskCard *card : m_creationCards) {
        card->response()->clear();
        card->where()->clear();
        card->realWorld()->setChecked(false);
    }
    m_totalSeconds = m_remainingSeconds = AssessmentAttempt::limitSeconds(timerMinutes());
    m_submitted = false;
    m_started = false;
    m_timedOut = false;
    m_record.reset();
    m_saveState = SaveState::None;
    m_countdown->stop();
    m_countdownRunning = false;
    m_preparing = false;
}

int AssessmentScreen::timerMinutes() const
{
    return AssessmentAttempt::timerMinutes(m_timerField->text(), *m_content);
}

void AssessmentScreen::applyTime()
{
    if (m_started || m_submitted) return;
    m_totalSeconds = m_remainingSeconds = AssessmentAttempt::limitSeconds(timerMinutes());
    refresh();
}

QCoro::Task<> AssessmentScreen::startTimer()
{
    if (m_started || m_submitted || m_startPending) co_return;
    QPointer<AssessmentScreen> self(this);
    m_startPending = true;
    co_await ExamModeService::start();
    if (!self) co_return;
    m_startPending = false;
    if (m_started || m_submitted) co_return;
    m_started = true;
    m_countdownRunning = true;
    if (!testHooks().manualTicks) m_countdown->start();
    refresh();
}

void AssessmentScreen::tick()
{
    if (!m_countdownRunning) return;
    if (m_remainingSeconds > 1) {
        --m_remainingSeconds;
        refresh();
        return;
    }
    m_countdown->stop();
    m_countdownRunning = false;
    runWithoutWaiting(submit(true));
}

void AssessmentScreen::choose(const QString &questionId, const QString &option)
{
    if (m_submitted) return;
    AssessmentAttempt::choose(m_answers, questionId, option);
    refresh();
    runWithoutWaiting(startTimer());
}

void AssessmentScreen::onEdit()
{
    if (m_preparing || m_submitted) return;
    refresh();
    runWithoutWaiting(startTimer());
}

QCoro::Task<> AssessmentScreen::submit(bool timedOut)
{
    if (m_submitted) co_return;
    m_countdown->stop();
    m_countdownRunning = false;
    runWithoutWaiting(ExamModeService::stop());
    m_submitted = true;
    m_timedOut = timedOut;

    AssessmentAttempt::Written written{m_learnerName->text(), m_indexNumber->text(), m_className->text(), {}, {}, {}, {}};
    for (TheoryQuestionCard *card : m_theoryCards) written.theoryAnswers.insert(card->id(), card->answer()->toPlainText());
    for (CreationTaskCard *card : m_creationCards) {
        written.creationResponses.insert(card->id(), card->response()->toPlainText());
        written.realWorldDone.insert(card->id(), card->realWorld()->isChecked());
        written.realWorldWhere.insert(card->id(), card->where()->text());
    }
    // The limit that ran, not whatever the field holds now.
    const AssessmentAttempt::Timing timing{m_attempt, m_totalSeconds / 60, m_totalSeconds - m_remainingSeconds, timedOut, m_leftDuringExam};
    m_record = AssessmentAttempt::buildRecord(*m_content, m_answers, written, timing, SyncQueueService::newClientSubmissionId(m_content->id));
    co_await saveRecord();
}

QCoro::Task<> AssessmentScreen::saveRecord()
{
    if (!m_record || m_saveState == SaveState::Saving || m_saveState == SaveState::Saved) co_return;
    QPointer<AssessmentScreen> self(this);
    const ValueMap record = *m_record;
    m_saveState = SaveState::Saving;
    refresh();
    const bool saved = co_await AssessmentAttempt::save(record);
    if (saved) runWithoutWaiting(SubmissionSyncService::syncPending());
    if (!self) co_return;
    // A reset meanwhile started a new attempt; this one's outcome no longer shows.
    if (!m_record || m_record->value(u"clientSubmissionId"_s) != record.value(u"clientSubmissionId"_s)) co_return;
    m_saveState = saved ? SaveState::Saved : SaveState::Failed;
    refresh();
    emit submitFinished();
}

void AssessmentScreen::resetAttempt()
{
    ++m_attempt;
    prepareAttempt();
    refresh();
}

void AssessmentScreen::tryBeginWithCode()
{
    if (ExamModeService::checkStart(m_startCodeField->text())) {
        m_startCodeField->clear();
        m_startCodeField->clearFocus();
        runWithoutWaiting(startTimer());
        return;
    }
    showSnack(u"Incorrect start code. Ask your teacher."_s);
}

QCoro::Task<> AssessmentScreen::leave()
{
    QPointer<AssessmentScreen> self(this);
    const bool allowed = co_await confirmLeaveExam();
    if (!self || !allowed) co_return;
    co_await ExamModeService::stop();
    if (!self) co_return;
    closeRouteOf(this);
}

QCoro::Task<bool> AssessmentScreen::confirmLeaveExam()
{
    if (!isRunning()) co_return true;
    QPointer<AssessmentScreen> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return false;
    if (ExamModeService::requiresExitCode()) {
        const std::optional<QString> typed = co_await promptCode();
        if (!self || !typed) co_return false;
        if (ExamModeService::checkExit(*typed)) co_return true;
        showSnack(u"Incorrect exit code."_s);
        co_return false;
    }
    const bool leaving = co_await confirmLeaveUnsubmitted(this);
    if (!self || !leaving) co_return false;
    m_leftDuringExam = true;
    refresh();
    co_return true;
}

QCoro::Task<std::optional<QString>> AssessmentScreen::promptCode()
{
    return promptExitCode(this, u"Only the teacher can release you from the locked exam."_s);
}

void AssessmentScreen::onLifecycle(int state)
{
    const auto s = AppLifecycle::State(state);
    if (s != AppLifecycle::State::Paused && s != AppLifecycle::State::Hidden && s != AppLifecycle::State::Inactive) return;
    if (!isRunning()) return;
    m_leftDuringExam = true;
    refresh();
}

void AssessmentScreen::showSnack(const QString &text)
{
    if (SnackBarHost *snacks = SnackBarHost::of(this)) snacks->show(text, 4000);
}

void AssessmentScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitWidth();
}

void AssessmentScreen::fitWidth()
{
    if (m_resetButton) {
        const QString label = width() >= kWideBreakpoint ? u"Reset & shuffle"_s : u"Reset"_s;
        m_resetButton->setText(literalButtonText(label));
        m_resetButton->setAccessibleName(label);
    }
    const int fieldWidth = std::min(280, std::max(120, width() - 64));
    for (QLineEdit *field : m_learnerFields) field->setFixedWidth(fieldWidth);
}

void AssessmentScreen::refresh()
{
    if (!m_content) return;
    const bool gated = ExamModeService::requiresStartCode() && !m_started;
    m_pages->setCurrentWidget(gated ? m_gate : static_cast<QWidget *>(m_scroll));

    const bool running = isRunning();
    m_banner->setVisible(m_leftDuringExam || running);
    const QColor bannerColour(m_leftDuringExam ? palette::kRed : palette::kOrange);
    static_cast<cardkit::Surface *>(m_banner)->setFill(withAlpha(bannerColour, 0.10));
    static_cast<cardkit::Surface *>(m_banner)->setBorder(withAlpha(bannerColour, 0.5), 1);
    m_bannerIcon->setPixmap(cardkit::icon(m_leftDuringExam ? u"warning"_s : u"lock"_s, 20, bannerColour));
    m_bannerText->setStyleSheet(u"color: %1; background: transparent;"_s.arg(cssRgba(bannerColour)));
    m_bannerText->setText(m_leftDuringExam ? u"You left the app during the exam. This attempt has been flagged for your teacher."_s
                                           : u"Exam mode: stay in the app until you submit. Leaving will flag your attempt."_s);

    const int score = AssessmentAttempt::totalScore(*m_content, m_answers);
    m_timePill->setText(timeLabel(m_remainingSeconds));
    m_attemptPill->setText(u"Attempt %1"_s.arg(m_attempt));
    m_scorePill->setText(u"%1 / %2"_s.arg(score).arg(m_content->autoMarkedTotal()));
    const bool editable = !m_started && !m_submitted;
    m_timerField->setReadOnly(!editable);
    m_timerField->setEnabled(editable);
    m_timerHelp->setText(editable ? u"Set before start"_s : u"Locked for this attempt"_s);
    m_applyButton->setEnabled(editable);
    m_startButton->setVisible(!m_submitted);
    m_submitButton->setEnabled(!m_submitted);

    for (ChoiceQuestionCard *card : m_choiceCards) {
        const AssessmentChoiceQuestion &q = card->question();
        card->show(m_shuffled.value(q.id, q.options), AssessmentAttempt::answerOf(m_answers, q.id), m_submitted);
    }
    for (TheoryQuestionCard *card : m_theoryCards) card->show(m_submitted);
    for (CreationTaskCard *card : m_creationCards) card->show(m_submitted);

    m_resultScore->setText(u"Auto-marked score: %1 / %2"_s.arg(m_record ? m_record->value(u"score"_s).toInt() : score).arg(m_content->autoMarkedTotal()));
    m_resultCard->setVisible(m_submitted && m_saveState == SaveState::Saved);
    m_saveFailedCard->setVisible(m_submitted && m_saveState == SaveState::Failed);
}
