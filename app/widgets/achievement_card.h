#pragma once
// A badge as a portrait picture for sharing (360 by 640, exported at three times that), and the dialog
// that shows it, lets the student put their first name on it, and downloads or shares it. The card never
// shows a surname, and no name at all unless the student switches it on.

#include <QDate>
#include <QRgb>
#include <QWidget>


class ExportActions;
class QAbstractButton;
class QImage;
class QPainter;

struct AchievementDetails {
    QString subject;
    QString label;             // "First mastery"
    QString achievementLine;   // "mastered a first lesson"
    QString description;
    QString icon;              // one of the app's icons
    QRgb colour = 0;
    QDate date;
};

class AchievementCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 640;
    static constexpr double kExportRatio = 3.0;

    AchievementCard(const QString &displayName, const AchievementDetails &details, QWidget *parent = nullptr);
    void setDisplayName(const QString &displayName);
    QString displayName() const { return m_name; }
    // What the card prints, top to bottom.
    QStringList lines() const;
    // The card at its own 360 by 640 size, whatever size it shows at.
    QImage render(double ratio) const;

    // "A Korvani learner", or the first word of the name when it is to be shown.
    static QString displayNameFor(const QString &studentName, bool showFirstName);
    // "05.03.2026".
    static QString dateLine(const QDate &date);
    // "first_mastery" for "First mastery".
    static QString badgeKey(const QString &label);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * kHeight / kWidth; }
    QSize sizeHint() const override { return {300, 533}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintCard(QPainter &p, double ratio) const;
    QString m_name;
    AchievementDetails m_details;
};

class AchievementShareDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 430;
    static constexpr int kMaxHeight = 760;

    AchievementShareDialog(const QString &studentName, const AchievementDetails &details, QWidget *parent = nullptr);

    AchievementCard *card() const { return m_card; }
    QAbstractButton *firstNameSwitch() const { return m_switch; }
    ExportActions *actions() const { return m_actions; }
    QString downloadFileName() const;
    // With the current time in milliseconds, so every share is a new file.
    QString shareFileName() const;
    QString shareText() const;

    // As wide as it may be: the scrolled part would otherwise ask only for a scroll area's small size.
    QSize sizeHint() const override { return {kMaxWidth, kMaxHeight}; }

private:
    QString m_student;
    AchievementDetails m_details;
    AchievementCard *m_card = nullptr;
    QAbstractButton *m_switch = nullptr;
    ExportActions *m_actions = nullptr;
};
