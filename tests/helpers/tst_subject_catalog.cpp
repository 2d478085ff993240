/*
 * Checks the fixed subject catalogue: the order of its entries and the fields derived from each
 * name, the name lookup that falls back to the first entry, the two hub cards that sit outside the
 * catalogue, and that every icon paints at least one visible pixel at 48x48.
 */
#include "helpers/subject_catalog.h"

#include <QTest>

class TestSubjectCatalog : public QObject {
    Q_OBJECT
private slots:
    void catalogueOrderAndValues()
    {
        QStringList names;
        for (const SubjectInfo &s : subjectCatalog()) {
            names.append(s.name);
            // Derived from the name: "General Science" is lower-cased and its spaces replaced,
            // giving "assets/curriculum/general_science_curriculum.json".
            QCOMPARE(s.outlineAsset, "assets/curriculum/" + s.name.toLower().replace(' ', '_') + "_curriculum.json");
            // Only ICT and Computing are featured.
            QCOMPARE(s.featured, s.name == "ICT" || s.name == "Computing");
            QVERIFY(!s.tagline.isEmpty());
        }
        QCOMPARE(names, QStringList({"ICT", "Computing", "Mathematics", "General Science", "Social Studies", "English Language"}));
        // Index 3 is General Science, by the order asserted above.
        const SubjectInfo &science = subjectCatalog()[3];
        QCOMPARE(science.color, QColor(0x2E7D32));
        QCOMPARE(science.lightColor, QColor(0xE5F2E6));
        QCOMPARE(science.tagline, "Explore how the world works");
        QCOMPARE(science.outlineAsset, "assets/curriculum/general_science_curriculum.json");
    }

    void subjectInfoFor_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exact") << "Mathematics" << "Mathematics";
        QTest::newRow("two words") << "Social Studies" << "Social Studies";
        // The lookup is exact and case-sensitive; any other name, including the hub card names,
        // returns the ICT entry.
        QTest::newRow("abbreviation") << "Maths" << "ICT";
        QTest::newRow("other case") << "mathematics" << "ICT";
        QTest::newRow("extra space") << "Social  Studies" << "ICT";
        QTest::newRow("empty") << "" << "ICT";
        QTest::newRow("hub card") << "BASIC" << "ICT";
        QTest::newRow("playground") << "Code Playground" << "ICT";
    }
    void subjectInfoFor()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(::subjectInfoFor(name).name, expected);
    }

    // Hub cards carry a name, an icon and colours, but no outline, no tagline and no featured
    // flag.
    void hubCards()
    {
        QCOMPARE(basicHubCard().name, "BASIC");
        QCOMPARE(basicHubCard().color, QColor(0x00838F));
        QCOMPARE(basicHubCard().lightColor, QColor(0xE0F5F7));
        QCOMPARE(codePlaygroundHubCard().name, "Code Playground");
        QCOMPARE(codePlaygroundHubCard().color, QColor(0x00695C));
        QCOMPARE(codePlaygroundHubCard().lightColor, QColor(0xE0F2F0));
        for (const SubjectInfo *card : {&basicHubCard(), &codePlaygroundHubCard()}) {
            QVERIFY(card->outlineAsset.isEmpty());
            QVERIFY(card->tagline.isEmpty());
            QVERIFY(!card->featured);
        }
    }

    void iconsRender()
    {
        QList<SubjectInfo> all = subjectCatalog();
        all << basicHubCard() << codePlaygroundHubCard();
        QSet<QString> icons;
        for (const SubjectInfo &s : all) {
            icons.insert(s.icon);
            // A null image means the icon could not be loaded.
            const QImage image = QIcon(s.icon).pixmap(48, 48).toImage();
            QVERIFY2(!image.isNull(), qPrintable(s.icon));
            bool painted = false;
            for (int y = 0; y < image.height() && !painted; ++y)
                for (int x = 0; x < image.width() && !painted; ++x) painted = qAlpha(image.pixel(x, y)) > 0;
            QVERIFY2(painted, qPrintable(s.icon));
        }
        // Six subjects and two cards give eight distinct icons, so no two entries share one.
        QCOMPARE(icons.size(), 8);
    }
};

// Rendering icons to pixmaps needs a GUI application, unlike the other helper tests.
QTEST_MAIN(TestSubjectCatalog)
#include "tst_subject_catalog.moc"
