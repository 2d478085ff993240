#pragma once
// The sections of a student's progress page. Each shows only the values and actions it is given; the page
// decides which appear and with what.

#include "models/curriculum_models.h"
#include "services/badge_service.h"
#include "services/review_service.h"
#include "services/streak_service.h"
#include "models/game_models.h"
#include "store/value.h"
#include "theme/palette.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

namespace dashboard {

using palette::kIndigo;
inline constexpr QRgb kLightBlue = palette::kPaleIndigo;
using palette::kGreen;
inline constexpr QRgb kLightGreen = palette::kPaleGreen;
inline constexpr QRgb kAmber = palette::kDeepOrange;
inline constexpr QRgb kLightAmber = palette::kPaleOrange;
inline constexpr QRgb kOrange = palette::kBrightOrange;
inline constexpr QRgb kDarkGrey = palette::kGrey800;

using Action = std::function<void()>;

QWidget *headerCard(const QString &studentName, int attempted);
QWidget *streakCard(const StreakInfo &streak);
QWidget *gameProgressCard(const GameProgressSnapshot &snapshot);

struct ReviewState {
    bool loading = true;
    bool failed = false;                       // the last preparation failed
    std::optional<ReviewQueueSnapshot> snapshot;
    Action start;                              // none: no Review button
    Action retry;
};
QWidget *dailyReviewCard(const ReviewState &state);
// "5 Jan".
QString dateLabel(const QDate &date);

QWidget *continueCard(const std::optional<OutlineLearningIndicator> &next, bool allDone, bool hasLessons, Action start);
QWidget *banner(QRgb background, const QString &icon, QRgb accent, const QString &title, const QString &message);
QWidget *statTile(const QString &icon, const QString &value, const QString &caption, QRgb accent);
QWidget *masteryCard(int completed, int total);
QWidget *certificatesProgressCard(int count, Action onTap);
QWidget *assessmentProgressCard(const QList<OutlineAssessment> &assessments, const QSet<QString> &submitted, const QList<ValueMap> &results);

// Badges as the page shows them; a chip of an unlocked badge shares it with its date (or now).
using ShareBadge = std::function<void(const Badge &, const QDateTime &)>;
QWidget *achievementsSection(int mastered, int total, int perfect, qint64 best, const QMap<QString, QDateTime> &dates, ShareBadge share);

} // namespace dashboard
