/*
 * Checks studentInitials and the StudentInitialsAvatar widget: how names become initials, the
 * avatar's accessible name and size, and its single ring turn. MotionSetting sets whether motion
 * is reduced for as long as it lives, so the ring test builds each avatar inside its own scope.
 */
#include "support/motion.h"
#include "widgets/student_initials_avatar.h"

#include <QVariantAnimation>
#include <QTest>

class TestStudentInitialsAvatar : public QObject {
    Q_OBJECT
private slots:
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        // Initials come from the first two words after surrounding whitespace is dropped, and are
        // upper-cased. An empty or blank name, including one of non-breaking spaces, gives S.
        QTest::newRow("three words, spaces") << "  ama  kofi\tmensah " << "AM";
        QTest::newRow("one word") << "kwame" << "K";
        QTest::newRow("empty") << "" << "S";
        QTest::newRow("blank") << " \u00a0 " << "S";
        // A letter with its combining accent, and an emoji stored as a surrogate pair, each stay
        // whole as one initial.
        QTest::newRow("combining mark") << QString::fromUtf8("e\u0301lise") << QString::fromUtf8("E\u0301");
        QTest::newRow("emoji") << QString::fromUtf8("\U0001F600 bo") << QString::fromUtf8("\U0001F600B");
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(studentInitials(name), initials);
    }

    void avatarLabelAndSize()
    {
        StudentInitialsAvatar blank("  ", 25);
        QCOMPARE(blank.accessibleName(), QStringLiteral("Student profile"));
        QCOMPARE(blank.initials(), QStringLiteral("S"));
        // The side is twice the second argument: 25 gives 50 by 50, and 17 gives 34 by 34.
        QCOMPARE(blank.size(), QSize(50, 50));
        StudentInitialsAvatar named("Ama Lee", 17);
        QCOMPARE(named.accessibleName(), QStringLiteral("Ama Lee profile"));
        QCOMPARE(named.size(), QSize(34, 34));
    }

    void ringTurnsOnceUnlessAnimationsAreOff()
    {
        {
            // With motion reduced, the ring never starts and turn stays 0.
            MotionSetting still(true);
            StudentInitialsAvatar avatar("Ama", 25);
            avatar.show();
            QCOMPARE(avatar.ringController()->state(), QAbstractAnimation::Stopped);
            QCOMPARE(avatar.turn(), 0.0);
        }
        MotionSetting moving(false);
        StudentInitialsAvatar avatar("Ama", 25);
        avatar.show();
        QCOMPARE(avatar.ringController()->state(), QAbstractAnimation::Running);
        // Jumping to kTurnMs ends the single run with turn at 1. Hiding and showing again does not
        // restart it.
        avatar.ringController()->setCurrentTime(StudentInitialsAvatar::kTurnMs);
        QCOMPARE(avatar.ringController()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(avatar.turn(), 1.0);
        avatar.hide();
        avatar.show();
        QCOMPARE(avatar.ringController()->state(), QAbstractAnimation::Stopped);   // it does not repeat
    }
};

QTEST_MAIN(TestStudentInitialsAvatar)
#include "tst_student_initials_avatar.moc"
