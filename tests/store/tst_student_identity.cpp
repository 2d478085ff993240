/*
 * Checks the helpers that turn the current student's stored name into store keys and display text,
 * each test working in a fresh TempStore. Keys use the name stored under
 * StoreKeys::kCurrentStudentName, trimmed, with every run of whitespace turned into one
 * underscore. Lab keys also drop the file's folder and every ".html". Further tests check name
 * capitalization, that an unawaited write is read back at once and after reopening, and that the
 * quiz-record scan keeps only one student's records.
 */
#include "helpers/student_identity.h"
#include "support/temp_store.h"

#include <QTest>

class TestStudentIdentity : public QObject {
    Q_OBJECT
private slots:
    void keysFollowTheCurrentStudent_data()
    {
        QTest::addColumn<QVariant>("storedName");   // invalid: no key stored
        QTest::addColumn<QString>("quizKey");
        QTest::addColumn<QString>("lastOpened");
        // With no name stored, the name part is empty, which leaves two underscores side by side.
        QTest::newRow("no student") << QVariant() << "quiz__L1" << "last_opened_";
        QTest::newRow("spaces around and between") << QVariant(QStringLiteral("  Ama   Mensah ")) << "quiz_Ama_Mensah_L1" << "last_opened_Ama_Mensah";
        QTest::newRow("tab and line break") << QVariant(QStringLiteral(" Ama \t Mensah\nLee")) << "quiz_Ama_Mensah_Lee_L1" << "last_opened_Ama_Mensah_Lee";
        // No-break and ideographic spaces count as whitespace, just like tabs and line breaks.
        QTest::newRow("no-break and ideographic space") << QVariant(QString::fromUtf8("Ama\xC2\xA0\xE3\x80\x80Kofi")) << "quiz_Ama_Kofi_L1" << "last_opened_Ama_Kofi";
    }
    void keysFollowTheCurrentStudent()
    {
        QFETCH(QVariant, storedName);
        QFETCH(QString, quizKey);
        QFETCH(QString, lastOpened);
        TempStore store;
        if (storedName.isValid()) QVERIFY(Store::put(StoreKeys::kCurrentStudentName, storedName.toString()).ok);
        QCOMPARE(quizProgressKey("L1"), quizKey);
        QCOMPARE(lastOpenedKey(), lastOpened);
    }

    void labCompletionKey_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::newRow("folder and extension") << "assets/simulations/circuit_lab.html" << "lab_Ama_L1_circuit_lab";
        QTest::newRow("no folder") << "mixer.html" << "lab_Ama_L1_mixer";
        QTest::newRow("doubled extension") << "a/page.html.html" << "lab_Ama_L1_page";
        // Every ".html" is dropped, even one inside the name, so "x.htmly" leaves "xy".
        QTest::newRow("extension inside the name") << "a/x.htmly.html" << "lab_Ama_L1_xy";
    }
    void labCompletionKey()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        TempStore store;
        Store::put(StoreKeys::kCurrentStudentName, "Ama");
        QCOMPARE(::labCompletionKey("L1", path), key);
    }

    void displayName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("all small") << "ama  mensah" << "Ama Mensah";
        QTest::newRow("all capitals") << " KOFI BOATENG " << "Kofi Boateng";
        // A name that mixes cases keeps its letters as they are and is only trimmed and collapsed.
        // Names that are all small or all capitals are recapitalized word by word.
        QTest::newRow("mixed case kept") << "  McDonald ama " << "McDonald ama";
        QTest::newRow("spaces only") << "   " << "";
        QTest::newRow("digits count as both cases") << "7b" << "7b";
    }
    void displayName()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(displayStudentName(name), shown);
    }

    void readAfterUnawaitedWriteSeesNewValue()
    {
        TempStore store;
        Store::put(StoreKeys::kCurrentStudentName, " Esi ");
        QCOMPARE(currentStudentName(), QStringLiteral("Esi"));
        // The reopened store still holds " Esi " with its spaces, so trimming happens only when
        // the name is read.
        QCOMPARE(store.reopen()->get(QString::fromLatin1(StoreKeys::kCurrentStudentName)).toText(), QStringLiteral(" Esi "));
    }

    void scanKeepsOnlyTheStudentsOwnRecords()
    {
        TempStore store;
        Store::put("quiz_Ama_L1", ValueMap{{"lessonId", "L1"}, {"completed", true}});
        Store::put("quiz_Ama_L2", ValueMap{{"lessonId", "L2"}});
        Store::put("quiz_Ama_Lee_L1", ValueMap{{"lessonId", "L1"}});   // student "Ama Lee"
        Store::put("quiz_Ama_broken", Value("not a map"));
        Store::put("quiz_Amanda_L1", ValueMap{{"lessonId", "L1"}});
        QStringList ids;
        // The name is trimmed before matching. quiz_Ama_Lee_L1, the text value under
        // quiz_Ama_broken and quiz_Amanda_L1 must all be left out, and the lessons come back in
        // the order L1, L2.
        for (const auto &r : studentQuizRecords(" Ama ")) ids.append(r.lessonId);
        QCOMPARE(ids, QStringList({"L1", "L2"}));
        QCOMPARE(studentQuizRecords("Ama Lee").size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestStudentIdentity)
#include "tst_student_identity.moc"
