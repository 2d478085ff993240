/*
 * Table-driven checks of the control lines a tutor reply may end with. parseSuggestions splits off
 * suggestion chips and a topic-complete flag, parseQuizControlLines splits off a quiz grade,
 * progress and a completion flag, and each returns the rest as display text. The rows show that
 * only the last two lines are inspected, that matching ignores case and surrounding whitespace,
 * and that a line that does not fully match stays in the text. isQuizIntent checks whether a
 * message asks for a quiz.
 */
#include "services/tutor_control_lines.h"

#include <QTest>

using namespace TutorControlLines;

class TestTutorControlLines : public QObject {
    Q_OBJECT
private slots:
    void suggestions_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<bool>("topicComplete");
        // Pieces are split at "|" and trimmed, and an empty piece is dropped, so three pieces give
        // two chips.
        QTest::newRow("text, suggestions with an empty piece, complete")
            << "RAM holds data.\nSUGGESTIONS: Tell me more | | Give an example\nTOPIC_COMPLETE" << "RAM holds data."
            << QStringList{"Tell me more", "Give an example"} << true;
        // Five pieces give only the first four chips, and the control word matches in lower case.
        QTest::newRow("lower case, five pieces") << "Ok\nsuggestions: a|b|c|d|e" << "Ok" << QStringList{"a", "b", "c", "d"} << false;
        QTest::newRow("no control lines") << "  Just text.\n\n" << "Just text." << QStringList{} << false;
        // When every line is a control line, the text is empty.
        QTest::newRow("only control lines") << "TOPIC_COMPLETE\nSUGGESTIONS: x" << "" << QStringList{"x"} << true;
        // Only the last two lines are read as control lines, so the first TOPIC_COMPLETE stays in
        // the text while the last one still sets the flag.
        QTest::newRow("third line stays text") << "Hi\nTOPIC_COMPLETE\nSUGGESTIONS: a\nTOPIC_COMPLETE" << "Hi\nTOPIC_COMPLETE"
                                               << QStringList{"a"} << true;
        // When both of the last two lines carry suggestions, the upper one is used and the lower
        // one is dropped.
        QTest::newRow("upper suggestions decide") << "Hi\nSUGGESTIONS: up\nSUGGESTIONS: down" << "Hi" << QStringList{"up"} << false;
        // Carriage returns and padding around a control line do not stop it from matching, and
        // trailing blank lines are not counted among the last two.
        QTest::newRow("padded and CRLF") << "Hi\r\n   topic_complete  \r\n" << "Hi" << QStringList{} << true;
        QTest::newRow("control word inside a line") << "Say TOPIC_COMPLETE now" << "Say TOPIC_COMPLETE now" << QStringList{} << false;
        QTest::newRow("quiz line is text here") << "Hi\nQUIZ_COMPLETE" << "Hi\nQUIZ_COMPLETE" << QStringList{} << false;
        // A suggestions line with nothing after the colon is not a control line, so it stays in
        // the text.
        QTest::newRow("suggestions need a piece") << "Hi\nSUGGESTIONS:" << "Hi\nSUGGESTIONS:" << QStringList{} << false;
        // A no-break space after the colon is treated as whitespace, like an ordinary space.
        QTest::newRow("no-break space after colon") << QString("Hi\nSUGGESTIONS:") + QChar(0xA0) + "a" << "Hi" << QStringList{"a"} << false;
    }
    void suggestions()
    {
        QFETCH(QString, reply);
        QFETCH(QString, text);
        QFETCH(QStringList, chips);
        QFETCH(bool, topicComplete);
        const SuggestionsReply parsed = parseSuggestions(reply);
        QCOMPARE(parsed.text, text);
        QCOMPARE(parsed.suggestions, chips);
        QCOMPARE(parsed.topicComplete, topicComplete);
    }

    void quizLines_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<qint64>("current");   // -1: none
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("grade");    // empty: none
        // Spaces around the slash are allowed in the progress line.
        QTest::newRow("partial above progress with blanks") << "Close!\nQUIZ_RESULT: partial\nQUIZ_PROGRESS: 4 / 5" << "Close!" << false
                                                            << qint64(4) << qint64(5) << "partial";
        // Of three control lines only the last two are taken, so the QUIZ_RESULT line stays in the
        // text and gives no grade.
        QTest::newRow("only the last two lines") << "Done\nQUIZ_RESULT: correct\nQUIZ_PROGRESS: 5/5\nQUIZ_COMPLETE"
                                                 << "Done\nQUIZ_RESULT: correct" << true << qint64(5) << qint64(5) << "";
        // The grade is matched without regard to case and returned in lower case.
        QTest::newRow("grade in capitals") << "Yes\nquiz_result: CORRECT" << "Yes" << false << qint64(-1) << qint64(-1) << "correct";
        // A current-question number too large for the field gives no current question, while the
        // total of 3 on the same line is still read.
        QTest::newRow("number too long") << "Q\nQUIZ_PROGRESS: 99999999999999999999/3" << "Q" << false << qint64(-1) << qint64(3) << "";
        // As with suggestions, of two progress lines the upper one decides.
        QTest::newRow("upper progress decides") << "Q\nQUIZ_PROGRESS: 2/9\nQUIZ_PROGRESS: 3/9" << "Q" << false << qint64(2) << qint64(9) << "";
        // Only known grade words are taken; any other word leaves the whole line in the text.
        QTest::newRow("unknown grade is text") << "Q\nQUIZ_RESULT: great" << "Q\nQUIZ_RESULT: great" << false << qint64(-1) << qint64(-1) << "";
        QTest::newRow("suggestions are text here") << "Q\nSUGGESTIONS: a|b" << "Q\nSUGGESTIONS: a|b" << false << qint64(-1) << qint64(-1) << "";
    }
    void quizLines()
    {
        QFETCH(QString, reply);
        QFETCH(QString, text);
        QFETCH(bool, complete);
        QFETCH(qint64, current);
        QFETCH(qint64, total);
        QFETCH(QString, grade);
        const QuizReply parsed = parseQuizControlLines(reply);
        QCOMPARE(parsed.text, text);
        QCOMPARE(parsed.quizComplete, complete);
        QCOMPARE(parsed.currentQuestion, current < 0 ? std::nullopt : std::optional<qint64>(current));
        QCOMPARE(parsed.quizTotal, total < 0 ? std::nullopt : std::optional<qint64>(total));
        QCOMPARE(parsed.grade, grade.isEmpty() ? std::nullopt : std::optional<QString>(grade));
    }

    void quizIntent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("intent");
        // A match needs "quiz me" at the very start, in any case, followed by the end of the text
        // or a character that ends the word.
        QTest::newRow("starter prompt") << "Quiz me on this topic" << true;
        QTest::newRow("alone") << "quiz me" << true;
        QTest::newRow("punctuation") << "QUIZ ME!" << true;
        // "meaning" continues the word after "me", so this is not a quiz request.
        QTest::newRow("quiz meaning") << "quiz meaning of RAM" << false;
        // An underscore counts as part of a word, so "me_now" does not end at "me".
        QTest::newRow("underscore") << "quiz me_now" << false;
        QTest::newRow("not at the start") << "Please quiz me" << false;
        // A letter like é right after "me" still counts as ending the word, unlike an underscore.
        QTest::newRow("accented letter is a boundary") << QString("quiz me") + QChar(0xE9) << true;
    }
    void quizIntent()
    {
        QFETCH(QString, text);
        QFETCH(bool, intent);
        QCOMPARE(isQuizIntent(text), intent);
    }
};

QTEST_GUILESS_MAIN(TestTutorControlLines)
#include "tst_tutor_control_lines.moc"
