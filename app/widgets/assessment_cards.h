#pragma once
// The question cards of a sub-strand assessment (a choice question and its options, a theory question, a
// create-or-build task) and the few pieces of card layout the assessment page shares with them.

#include "models/assessment_models.h"
#include "ui/card.h"
#include "widgets/card_kit.h"

#include <QColor>
#include <QLabel>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace assessment {

inline constexpr QRgb kMarkIndigo = palette::kMidIndigo;

// A rounded box tinted with one colour, edged in it.
cardkit::Surface *tintedBox(const QColor &colour, double alpha = 0.10);
// A column inside a card, held off its edges, its rows `spacing` apart.
QVBoxLayout *cardColumn(QWidget *card, int spacing = 8);
void addBullets(QVBoxLayout *column, const QStringList &lines);

// One option of a choice card; its look tells whether it is chosen, and once revealed whether it was right.
class OptionChoice : public cardkit::Surface {
public:
    OptionChoice(const QString &text, std::function<void()> onTap);
    QString text() const { return m_text->text(); }

    void show(bool selected, bool correct, bool wrong, bool revealed);

private:
    std::function<void()> m_onTap;
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    QString m_look;
    std::array<bool, 4> m_shown{};
};

class ChoiceQuestionCard : public Card {
public:
    ChoiceQuestionCard(int number, const AssessmentChoiceQuestion &question, std::function<void(QString)> onChoose);
    const AssessmentChoiceQuestion &question() const { return m_question; }
    QList<OptionChoice *> options() const { return m_rows; }

    void show(const QStringList &order, const std::optional<QString> &chosen, bool revealed);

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
    TheoryQuestionCard(int number, const AssessmentTheoryQuestion &question, std::function<void()> onEdit);
    QString id() const { return m_id; }
    QPlainTextEdit *answer() const { return m_answer; }
    void show(bool submitted);

private:
    QString m_id;
    QPlainTextEdit *m_answer = nullptr;
    QWidget *m_rubric = nullptr;
};

class CreationTaskCard : public Card {
public:
    CreationTaskCard(int number, const AssessmentCreationTask &task, std::function<void()> onEdit);
    QString id() const { return m_id; }
    bool eventFilter(QObject *watched, QEvent *event) override;
    QPlainTextEdit *response() const { return m_response; }
    QCheckBox *realWorld() const { return m_realWorld; }
    QLineEdit *where() const { return m_where; }
    void show(bool submitted);

private:
    QString m_id;
    QPlainTextEdit *m_response = nullptr;
    QCheckBox *m_realWorld = nullptr;
    QLabel *m_tickLabel = nullptr;
    QLineEdit *m_where = nullptr;
};

} // namespace assessment
