// A quiz question's speakers stand level with what they read out: each one's middle at the middle of the first
// line of its question or option, at the default text size and a large one, a long option wrapping under it.
#include "support/narration_fixture.h"
#include "theme/current_look.h"
#include "widgets/lesson_sections.h"
#include "widgets/listen_controls.h"
#include "widgets/quiz_step.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <memory>

class TestQuizQuestionCard : public QObject {
    Q_OBJECT
    std::unique_ptr<NarrationFixture> m_narration;

private slots:
    void init() { m_narration = std::make_unique<NarrationFixture>(); }
    void cleanup() { m_narration.reset(); }

    void speakersStandLevelWithTheirText_data()
    {
        QTest::addColumn<double>("textScale");
        QTest::newRow("default text") << 1.0;
        QTest::newRow("large text") << 1.5;
    }
    void speakersStandLevelWithTheirText()
    {
        QFETCH(double, textScale);
        QuizQuestion question;
        question.question = QStringLiteral("A word processor is an example of…");
        question.options = {QStringLiteral("A storage device"),
                            QStringLiteral("Application software that helps people write, edit, format and print letters, reports and "
                                           "other documents on a computer at school or at home"),
                            QStringLiteral("Hardware")};
        question.correctAnswer = question.options[1];
        QuizQuestionCard card(1, question, question.options, std::nullopt, textScale, [](const QString &) {});
        card.resize(520, card.heightForWidth(520) > 0 ? card.heightForWidth(520) : card.sizeHint().height());
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));

        const QList<InlineListenIcon *> speakers = card.findChildren<InlineListenIcon *>();
        QCOMPARE(speakers.size(), 1 + question.options.size());
        const auto middleOf = [&card](const QWidget *w) { return w->mapTo(&card, QPoint(0, w->height() / 2)).y(); };
        // The question: one line, drawn in the middle of its label.
        auto *text = card.findChild<QLabel *>(QStringLiteral("questionText"));
        QVERIFY(text);
        QVERIFY2(qAbs(middleOf(speakers[0]) - middleOf(text)) <= 2,
                 qPrintable(QStringLiteral("question: speaker at %1, line at %2").arg(middleOf(speakers[0])).arg(middleOf(text))));
        // The options: the first line starts a little below the button's top.
        const QList<QAbstractButton *> options = card.optionButtons();
        QCOMPARE(options.size(), question.options.size());
        for (int i = 0; i < options.size(); ++i) {
            const int lineMiddle = options[i]->mapTo(&card, QPoint(0, lessonkit::WrappingRadioButton::kTextTop
                                                                          + options[i]->fontMetrics().height() / 2)).y();
            const int speaker = middleOf(speakers[i + 1]);
            QVERIFY2(qAbs(speaker - lineMiddle) <= 2, qPrintable(QStringLiteral("option %1: speaker at %2, line at %3").arg(i).arg(speaker).arg(lineMiddle)));
        }
        // The long option wraps, its speaker stays by its first line.
        QVERIFY(options[1]->height() > 2 * options[1]->fontMetrics().height());
    }
};

QTEST_MAIN(TestQuizQuestionCard)
#include "tst_quiz_question_card.moc"
