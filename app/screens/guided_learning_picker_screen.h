#pragma once
// The way into a guided tutor session: a subject, then a school year, then one lesson of that year,
// which opens the tutor chat that teaches its topic.

#include "helpers/subject_catalog.h"
#include "models/curriculum_models.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class AppBar;
class QStackedWidget;
class QVBoxLayout;

class GuidedLearningPickerScreen : public QWidget {
    Q_OBJECT
public:
    explicit GuidedLearningPickerScreen(QWidget *parent = nullptr);

private:
    QCoro::Task<> openSubject(SubjectInfo subject);
};

class GuidedLearningYearScreen : public QWidget {
    Q_OBJECT
public:
    explicit GuidedLearningYearScreen(SubjectInfo subject, QWidget *parent = nullptr);
    SubjectInfo subject() const { return m_subject; }

private:
    QCoro::Task<> openYear(int year);
    SubjectInfo m_subject;
};

class GuidedLearningTopicScreen : public QWidget {
    Q_OBJECT
public:
    // yearName: "Year 1", "Year 2" or "Year 3", as the outline names its years.
    GuidedLearningTopicScreen(SubjectInfo subject, QString yearName, QWidget *parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    bool isOpening() const { return m_opening; }
    // Opens the tutor on the lesson of an indicator; does nothing while another is being opened.
    QCoro::Task<> openTopic(OutlineLearningIndicator indicator);

Q_SIGNALS:
    void loadFinished();

private:
    QCoro::Task<> loadOutline();
    void showOutline(const std::optional<CurriculumOutline> &outline);
    QWidget *message(const QString &text);

    SubjectInfo m_subject;
    QString m_yearName;
    bool m_loaded = false;
    bool m_opening = false;
    AppBar *m_bar = nullptr;
    QStackedWidget *m_body = nullptr;
};
