#pragma once
// One basic-school computing lesson as a teacher's reference, in four read-only steps (Learn, Try it,
// Practice, Check yourself) chosen with the step bar. It records nothing about a student; its only stored
// mark is that the lesson's goal preview was seen, shared by everyone on this installation.

#include "models/lesson_models.h"
#include "widgets/lesson_layout.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppBar;
namespace basictrack {
class LoadingBody;
}

class BasicComputingLessonScreen : public QWidget {
    Q_OBJECT
public:
    enum Step { Learn = 0, TryIt = 1, Practice = 2, CheckYourself = 3 };
    static constexpr int kStepCount = 4;

    explicit BasicComputingLessonScreen(QString assetPath, QWidget *parent = nullptr);
    ~BasicComputingLessonScreen() override;

    static QStringList stepLabels();

    QString assetPath() const { return m_assetPath; }
    const std::optional<LessonContent> &lesson() const { return m_lesson; }
    bool isLoaded() const { return m_lesson.has_value(); }
    basictrack::LoadingBody *body() const { return m_body; }
    AppBar *appBar() const { return m_appBar; }
    int stepIndex() const { return m_stepIndex; }
    bool goalPreviewShown() const { return m_showGoalPreview; }
    QWidget *goalSheet() const { return m_goalSheet; }
    QWidget *header() const { return m_layout ? m_layout->header() : nullptr; }
    QWidget *stepBar() const { return m_layout ? m_layout->stepBar() : nullptr; }
    QWidget *currentStep() const { return m_layout ? m_layout->currentStep() : nullptr; }
    QScrollArea *scrollArea() const { return m_layout; }

    void goToStep(int index);
    void dismissGoalPreview();

signals:
    // The lesson loaded, or failed to.
    void loadFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> load();
    void buildPage();
    void showStep(bool animate);
    void layoutOverlay();

    QString m_assetPath;
    std::optional<LessonContent> m_lesson;
    int m_stepIndex = 0;
    bool m_showGoalPreview = false;

    AppBar *m_appBar = nullptr;
    basictrack::LoadingBody *m_body = nullptr;
    lessonkit::LessonLayout *m_layout = nullptr;
    QPointer<QWidget> m_goalSheet;
};
