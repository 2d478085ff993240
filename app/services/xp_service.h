#pragma once
// Experience points per student and subject label, the level curve and the rank titles.

#include <QObject>
#include <QString>

#include <optional>

// The live total of one student and label; views listen to `changed`.
class XpNotifier : public QObject {
    Q_OBJECT
public:
    explicit XpNotifier(qint64 value, QObject *parent = nullptr) : QObject(parent), m_value(value) {}
    qint64 value() const { return m_value; }
    void setValue(qint64 value);
signals:
    void changed(qint64 value);

private:
    qint64 m_value;
};

struct XpChangeResult {
    bool leveledUp = false;
    int level = 1;
    QString rank;
};

struct XpLevelInfo {
    int level = 1;
    QString rank;
    qint64 xpIntoLevel = 0;
    qint64 levelSpan = 0;
    double progress() const;
};

class XpLevels {
public:
    static int levelForXp(qint64 xp);
    static QString rankForLevel(int level);
    static XpLevelInfo infoFor(qint64 xp);
    // The first total of a level: 100 × (level − 1)².
    static qint64 levelStart(int level);
};

class XpService {
public:
    static constexpr qint64 kMaxXp = qint64(1) << 30;

    // `name` none = the current student. Updates the notifier at once; the store write is not awaited.
    static XpChangeResult add(const QString &subjectLabel, qint64 amount, const std::optional<QString> &name = std::nullopt);
    // One notifier per student and label for the whole run, read from the store on first use.
    static XpNotifier *notifierFor(const QString &subjectLabel, const std::optional<QString> &name = std::nullopt);
    static QString keyFor(const QString &subjectLabel, const std::optional<QString> &name = std::nullopt);

    static void resetForTesting();
};
