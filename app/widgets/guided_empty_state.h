#pragma once
// What an empty tutor chat shows: a heading for its mode, the start buttons, the objectives card and the
// card of questions asked before, which works offline.

#include "services/guided_learning_api.h"
#include "widgets/guided_tutor_look.h"

#include <QFrame>

#include <functional>
#include <optional>

namespace guided {

class ObjectivesCard : public QFrame {
    Q_OBJECT
public:
    explicit ObjectivesCard(const QStringList &objectives, QWidget *parent = nullptr);
};

class OfflineQuestionsCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 5;
    OfflineQuestionsCard(const QList<CommonQuestion> &questions, std::function<void(const CommonQuestion &)> open,
                         QWidget *parent = nullptr);
};

struct EmptyStateInput {
    QString mode;
    QStringList starterPrompts;
    QStringList objectives;
    SendAction send;
    QList<CommonQuestion> offlineQuestions;
    std::function<void(const CommonQuestion &)> openOffline;
    std::function<void()> startQuiz;                     // none outside a guided session
    std::optional<std::pair<double, qint64>> lastAttempt;  // score and total
};

// What an empty chat shows instead: a heading for the mode, its start buttons and cards.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    explicit EmptyState(EmptyStateInput input, QWidget *parent = nullptr);
};

} // namespace guided
