#pragma once
// How a guided topic or its quiz stands: the banners for a finished topic and quiz, and the quiz's
// progress strip.

#include <QFrame>

class QLabel;
class QProgressBar;

namespace guided {

class TopicCompleteBanner : public QFrame {
    Q_OBJECT
public:
    explicit TopicCompleteBanner(QWidget *parent = nullptr);
};

class QuizCompleteBanner : public QFrame {
    Q_OBJECT
public:
    explicit QuizCompleteBanner(QWidget *parent = nullptr);
    void setScore(double score, qint64 total);
    QString headline() const;

private:
    QLabel *m_headline = nullptr;
};

class QuizProgressBar : public QFrame {
    Q_OBJECT
public:
    explicit QuizProgressBar(QWidget *parent = nullptr);
    void setProgress(qint64 currentQuestion, qint64 total, double score, qint64 graded);
    QString questionText() const;
    // Empty while nothing has been graded.
    QString scoreText() const;
    // Filled share, 0 to 1.
    double fraction() const { return m_fraction; }

private:
    QProgressBar *m_bar = nullptr;
    QLabel *m_question = nullptr;
    QLabel *m_score = nullptr;
    double m_fraction = 0;
};

} // namespace guided
