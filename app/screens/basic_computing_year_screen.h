#pragma once
// The three years of one basic-school level, each with how many strands its outline has so far.

#include "models/curriculum_models.h"
#include "screens/basic_computing_home_screen.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QVBoxLayout;
namespace basictrack {
class LoadingBody;
}

class BasicComputingYearScreen : public QWidget {
    Q_OBJECT
public:
    explicit BasicComputingYearScreen(BasicLevel level, QWidget *parent = nullptr);

    // Strands of the first year of exactly that name; 0 when there is none.
    static int strandCount(const CurriculumOutline &outline, const QString &yearName);

    const BasicLevel &level() const { return m_level; }
    const std::optional<CurriculumOutline> &outline() const { return m_outline; }
    basictrack::LoadingBody *body() const { return m_body; }
    // The tappable card of a year, once the outline is loaded.
    QWidget *yearCard(const QString &yearName) const;

signals:
    // The outline load ended, loaded or failed.
    void loadFinished();

private:
    QCoro::Task<> load();
    void showYears();
    void openYear(const QString &yearName);

    BasicLevel m_level;
    std::optional<CurriculumOutline> m_outline;
    basictrack::LoadingBody *m_body = nullptr;
};
