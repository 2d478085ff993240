/*
 * Shows the fixed FAQ list as a column of cards under a settings-style page header. Each card
 * pairs a SettingsTile holding the question with a hidden plain-text answer label. A tap on the
 * tile flips the tile's value, and the answer's visibility follows it. The list itself is a
 * function-local static built once on first use and shared by every screen. The cards are built
 * new for each screen, so every answer begins hidden.
 */
#include "screens/faq_screen.h"

#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/typography.h"
#include "ui/card.h"
#include "widgets/settings_tiles.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// A question that folds its answer out below it.
class FaqEntryCard : public Card {
public:
    // The card stacks the question tile above the answer, with a small vertical margin and no gap
    // between them.
    FaqEntryCard(const FaqEntry &entry, QWidget *parent) : Card(parent)
    {
        setObjectName(QStringLiteral("faqCard"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(0);
        // The tile gets the Expand trailing mark and empty first and third texts. Its boolean
        // value serves as the card's open state.
        m_question = new SettingsTile(QString(), entry.question, QString(), SettingsTile::Trailing::Expand, this);
        column->addWidget(m_question);
        m_answer = new QLabel(entry.answer, this);
        m_answer->setObjectName(QStringLiteral("faqAnswer"));
        // Plain text makes any markup-like characters in an answer show exactly as written.
        m_answer->setTextFormat(Qt::PlainText);
        m_answer->setWordWrap(true);
        m_answer->setContentsMargins(16, 0, 16, 12);
        Typography::setStyle(m_answer, TextStyle::BodyMedium);
        inkFromLook(m_answer, &ColorScheme::onSurfaceVariant);
        // Starts hidden, so a newly built card shows only its question.
        m_answer->hide();
        column->addWidget(m_answer);
        // Each tap flips the stored value first and then reads it back, so the answer label and
        // the tile's expand mark stay in step.
        connect(m_question, &QAbstractButton::clicked, this, [this] {
            m_question->setValue(!m_question->value());
            m_answer->setVisible(m_question->value());
        });
    }

private:
    SettingsTile *m_question = nullptr;
    QLabel *m_answer = nullptr;
};
} // namespace

// Returns a reference to a list built the first time this is called and kept for the rest of the
// program; callers share it without copying.
const QList<FaqEntry> &FaqScreen::entries()
{
    // Each entry is a question and its answer, in the order the cards appear; adding an entry here
    // adds a card to every later FAQ screen.
    static const QList<FaqEntry> list = {
        {QStringLiteral("Does the app work without internet?"),
         QStringLiteral("Yes. Lessons, simulations, quizzes, and the app's built-in assessments all work fully offline once installed. "
                        "Only a few things need internet: signing in, joining a teacher's class, backing up progress, and taking a "
                        "teacher-hosted online exam.")},
        {QStringLiteral("My class has no reliable internet — can we still take an exam together?"),
         QStringLiteral("Yes. Your teacher can use \"Host an exam\" to run it over the local WiFi/hotspot without any internet "
                        "connection. Your device automatically finds the host — go to Account > Join a local exam while on the "
                        "same network.")},
        {QStringLiteral("How does my teacher see my results?"),
         QStringLiteral("Join their class first: Account > Join a class, then enter the code they give you. Once your teacher "
                        "approves you, your quiz scores and assessment/exam results sync to their teacher dashboard automatically "
                        "when you have internet.")},
        {QStringLiteral("I got a new phone — will I lose my progress?"),
         QStringLiteral("Not if you were signed in. Sign in with the same account on the new device and your learning progress "
                        "restores automatically. If you were never signed in, progress only ever lived on the old device, so it's "
                        "worth creating an account before switching phones.")},
        {QStringLiteral("Why can't I leave the exam screen?"),
         QStringLiteral("Your teacher may have turned on Exam mode with an exit code, so students can't leave a locked exam early "
                        "without permission. Ask your teacher for the exit code, or wait until you submit — submitting always "
                        "ends the lock.")},
        {QStringLiteral("How do I change the reminder times or the narrator voice?"),
         QStringLiteral("Open Settings (the gear icon on the home screen) — Reminders lets you choose your daily study times, and "
                        "Narrator voice lets you pick between two reading voices for lessons and the glossary.")},
        {QStringLiteral("The text is too small for me to read comfortably — can I change it?"),
         QStringLiteral("Yes — Settings > Text size lets you choose Small, Default, Large, or Extra large. It applies across the "
                        "whole app (lessons, quizzes, menus). It does not resize the interactive simulations, since those render "
                        "their own layout in a separate web view.")},
        {QStringLiteral("What is the difference between the app's built-in assessment and a teacher exam?"),
         QStringLiteral("The app's built-in assessments are the NaCCA-aligned end-of-sub-strand tests that come with every lesson — "
                        "always available, no teacher needed. A teacher exam is written by your own teacher (multiple choice "
                        "and/or theory questions) and only appears once they schedule it for your class.")},
    };
    return list;
}

FaqScreen::FaqScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("faqScreen"));
    QVBoxLayout *column = settingsPage(this, tr("FAQ"));
    column->setSpacing(10);
    // Adds one card per entry in list order, with a stretch after the last so the cards stay
    // packed at the top.
    for (const FaqEntry &entry : entries()) column->addWidget(new FaqEntryCard(entry, this));
    column->addStretch(1);
}
