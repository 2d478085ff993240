#include "screens/simulation_screen.h"

#include "helpers/student_identity.h"
#include "services/narration_service.h"
#include "ui/app_bar.h"
#include "ui/navigator.h"
#include "ui/system_ui.h"
#include "widgets/simulation_view.h"
#include "widgets/simulation_view_parts.h"

#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Launchers of activities inside lessons open this page for a fresh run.
[[maybe_unused]] const bool kSimulationScreenRegistered = [] {
    SimulationView::setActivityPage([](const QString &file, const QString &title, const QString &lessonId, const QString &subject) {
        return new SimulationScreen(file, title, {}, std::nullopt, lessonId, subject);
    });
    return true;
}();
} // namespace

SimulationScreen::SimulationScreen(QString file, QString title, QString student, std::optional<GameActivityConfig> game,
                                   QString lessonId, QString subject, QWidget *parent)
    : QWidget(parent), m_file(std::move(file)), m_title(std::move(title))
{
    setObjectName(u"simulationScreen"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_appBar = new AppBar(m_title, this);
    m_appBar->setTitleElided(true);
    // White on the bar as its other actions: the platform's grey close mark all but vanished on the indigo.
    QToolButton *close = m_appBar->addIconAction(u"close"_s, u"Close activity"_s);
    close->setObjectName(u"closeActivity"_s);
    connect(close, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this)) navigator->maybePop();
    });
    column->addWidget(m_appBar);

    // Game points belong to the student the caller named, else to whoever is signed in now.
    const QString owner = student.isEmpty() ? currentStudentName() : student;
    m_pane = new SimulationPane({m_file, u"full-"_s + m_file, lessonId, subject, true, std::move(game), owner}, this, this);
    column->addWidget(m_pane, 1);
}

SimulationScreen::~SimulationScreen()
{
    SystemUi::setMode(SystemUi::Mode::EdgeToEdge);
}
