#include "support/quiz_records.h"

#include "helpers/student_identity.h"
#include "store/store.h"
#include "widgets/quiz_step.h"

#include <QAbstractButton>

void putQuizRecord(const QString &student, const QString &lessonId, const ValueMap &fields)
{
    ValueMap record{{QStringLiteral("lessonId"), lessonId}};
    for (const auto &[k, v] : fields.entries()) record.insertEntry(k, v);
    Store::put(QStringLiteral("quiz_") + studentKeyFor(student) + QLatin1Char('_') + lessonId, record);
}

QAbstractButton *optionButton(const QuizStep *quiz, const QString &text)
{
    for (QAbstractButton *b : quiz->card()->optionButtons())
        if (b->text() == text) return b;
    return nullptr;
}
