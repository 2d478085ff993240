// The include-floor check (scripts/include_floors) on small trees: it names every include that runs from a
// lower floor to a higher one, with both floors, and lets the rest through. ctest runs it on the real tree
// as the test "include_floors".

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the external include-floor check as its own process on small trees written into temporary
// folders, and compares its standard output line by line with the expected reports. runCheck finds
// the script through the KORVANI_FLOOR_CHECK environment variable, waits up to a minute and splits
// the output into non-empty lines; writeTree lays out each row's files before that.
// judgesEveryInclude takes the last output line as the summary and every line before it as a
// report, so reports are compared in exact order, and the exit code must be 0 with no reports and
// 1 with any. initTestCase runs first, because a missing script makes every run come back empty.
struct CheckRun {
    // -1 stands for any run that gave no exit code of its own: no script named, a timeout or a
    // crash. Tests expecting 0, 1 or 2 therefore fail on it.
    int exitCode = -1;
    // Standard output split into lines with empty ones dropped; in judgesEveryInclude the last of
    // them is the summary.
    QStringList lines;
};

CheckRun runCheck(const QString &appFolder)
{
    // An unset or empty variable returns a default CheckRun, whose -1 and empty lines fail every
    // comparison below.
    const QString script = qEnvironmentVariable("KORVANI_FLOOR_CHECK");
    if (script.isEmpty()) return {};
    QProcess check;
    // The folder is the single argument, handed to the program directly rather than through a
    // shell.
    check.start(script, {appFolder});
    // Sixty seconds; a check still running then is treated like one that never started.
    if (!check.waitForFinished(60000)) return {};
    CheckRun run;
    // After a crash exitCode() says nothing about the script, so only a normal exit reports the
    // script's own code.
    run.exitCode = check.exitStatus() == QProcess::NormalExit ? check.exitCode() : -1;
    // Only standard output is read; anything the script writes to standard error takes no part in
    // the comparisons.
    run.lines = QString::fromUtf8(check.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

// Keys are paths relative to root, values the file text. It stops at the first folder or file it
// cannot create and returns false, leaving the files written so far in place.
bool writeTree(const QString &root, const QVariantMap &files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = root + u'/' + it.key();
        // QFileInfo(path).path() is the folder part of the key. mkpath also succeeds when the
        // folder already exists, so several files can share one folder.
        if (!QDir().mkpath(QFileInfo(path).path())) return false;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return false;
        // Headers listed only so that something exists beside their includer are written as
        // zero-length files.
        file.write(it.value().toString().toUtf8());
    }
    return true;
}

} // namespace

class TestIncludeFloors : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Checked once before any row, so a missing or non-executable script fails here with a
        // pointer to where the variable is set.
        QVERIFY2(QFileInfo(qEnvironmentVariable("KORVANI_FLOOR_CHECK")).isExecutable(),
                 "KORVANI_FLOOR_CHECK names the check (tests/CMakeLists.txt)");
    }

    // Each row maps relative paths to file text and lists the exact report lines expected, in
    // output order. The rows expect reports sorted by file path and then by line number.
    void judgesEveryInclude_data()
    {
        QTest::addColumn<QVariantMap>("files");
        QTest::addColumn<QStringList>("reports");

        QTest::newRow("a widget that opens a page")
            << QVariantMap{{"widgets/card.h", ""}, {"screens/page.h", ""},
                           {"widgets/card.cpp", "#include \"widgets/card.h\"\n\n#include \"screens/page.h\"\n"}}
            << QStringList{"widgets/card.cpp:3 includes screens/page.h: widgets may not include screens (a higher floor)"};
        // Neither screens/page.h nor screens/other.h is written, so the check judges an include by
        // its path, not by whether the file exists. Angle-bracket Qt headers and "page.moc", which
        // has no floor folder, pass.
        QTest::newRow("own floor, lower floors, Qt and generated files")
            << QVariantMap{{"screens/page.cpp", "#include \"screens/page.h\"\n#include \"screens/other.h\"\n#include \"widgets/card.h\"\n"
                                                "#include \"ui/navigator.h\"\n#include \"store/value.h\"\n#include <QWidget>\n#include \"page.moc\"\n"},
                           {"store/value.cpp", "#include \"store/value.h\"\n#include <QString>\n"}}
            << QStringList{};
        QTest::newRow("every upward include, each floor named")
            << QVariantMap{{"store/value.cpp", "#include \"theme/app_theme.h\"\n"},
                           {"models/record.cpp", "#include \"models/record.h\"\n#include \"helpers/identity.h\"\n#include \"services/values.h\"\n"},
                           {"platform/client.cpp", "#include \"services/http.h\"\n"},
                           {"helpers/progress.h", "#pragma once\n#include \"platform/share.h\"\n"}}
            << QStringList{"helpers/progress.h:2 includes platform/share.h: helpers may not include platform (a higher floor)",
                           "models/record.cpp:2 includes helpers/identity.h: models may not include helpers (a higher floor)",
                           "models/record.cpp:3 includes services/values.h: models may not include services (a higher floor)",
                           "platform/client.cpp:1 includes services/http.h: platform may not include services (a higher floor)",
                           "store/value.cpp:1 includes theme/app_theme.h: store may not include theme (a higher floor)"};
        // A quoted name is looked for beside its file first, as the compiler does.
        QTest::newRow("names beside the file and relative paths")
            << QVariantMap{{"widgets/parts.h", ""}, {"widgets/view.cpp", "#include \"parts.h\"\n"},
                           {"models/record.cpp", "#include \"../screens/page.h\"\n#include \"./record.h\"\n"}, {"models/record.h", ""}}
            << QStringList{"models/record.cpp:1 includes screens/page.h: models may not include screens (a higher floor)"};
        // main and korvani_app at the root may include any floor. Any floor that includes their
        // headers gets the entry wording instead of a pair of floors.
        QTest::newRow("the entry includes anything, nothing includes the entry")
            << QVariantMap{{"main.h", ""}, {"main.cpp", "#include \"main.h\"\n#include \"screens/page.h\"\n"},
                           {"korvani_app.cpp", "#include \"korvani_app.h\"\n#include \"widgets/card.h\"\n"},
                           {"screens/page.cpp", "#include \"main.h\"\n"}, {"ui/look.cpp", "#include \"korvani_app.h\"\n"}}
            << QStringList{"screens/page.cpp:1 includes main.h: screens may not include the entry (main, korvani_app), which stands above every floor",
                           "ui/look.cpp:1 includes korvani_app.h: ui may not include the entry (main, korvani_app), which stands above every floor"};
        // Whitespace before and after the '#' still counts as a directive. An angle-bracket
        // include whose path starts with a floor folder is judged like a quoted one.
        QTest::newRow("spaced directives and angle brackets count")
            << QVariantMap{{"theme/look.cpp", "  #  include \"ui/card.h\"\n#include <widgets/card.h>\n"}}
            << QStringList{"theme/look.cpp:1 includes ui/card.h: theme may not include ui (a higher floor)",
                           "theme/look.cpp:2 includes widgets/card.h: theme may not include widgets (a higher floor)"};
        // An include inside a line comment, an escaped string literal and a block comment give no
        // report, so the row expects exit 0 and the clean summary.
        QTest::newRow("comments and strings are no includes")
            << QVariantMap{{"widgets/card.cpp", "// #include \"screens/page.h\"\nconst char *k = \"#include \\\"screens/page.h\\\"\";\n"
                                                "/* the page (screens/page.h) builds this card */\n"}}
            << QStringList{};
        // Only C++ files are judged, so the .js line that looks like an include and the .qrc file
        // give nothing. A .cpp file outside every floor gets a single report with no line number,
        // and the floors are listed bottom first.
        QTest::newRow("C++ away from every floor")
            << QVariantMap{{"web/bridge.js", "// #include \"screens/page.h\"\n"}, {"resources/icons.qrc", "<RCC/>\n"},
                           {"tools/dump.cpp", "#include \"store/value.h\"\n"}}
            << QStringList{"tools/dump.cpp: tools is not a floor (store theme ui models helpers platform services widgets screens), "
                           "so its includes cannot be judged"};
    }
    void judgesEveryInclude()
    {
        QFETCH(QVariantMap, files);
        QFETCH(QStringList, reports);
        QTemporaryDir tree;
        QVERIFY(writeTree(tree.path(), files));

        // The tree path must stay valid until the run ends; the QTemporaryDir removes it when this
        // slot returns.
        CheckRun run = runCheck(tree.path());
        // Every finished run must print at least the summary line.
        QVERIFY(!run.lines.isEmpty());
        // takeLast removes the summary, so run.lines holds only the reports compared next.
        const QString summary = run.lines.takeLast();
        QCOMPARE(run.lines, reports);
        // 1 means at least one report, 0 none; anything else fails both branches.
        QCOMPARE(run.exitCode, reports.isEmpty() ? 0 : 1);
        if (reports.isEmpty()) {
            // The count is every file the row wrote, headers included: the "own floor" row gives
            // "2 files".
            QCOMPARE(summary, QString("include_floors: %1 files, every include on its own floor or a lower one").arg(files.size()));
        } else {
            // The count is the number of report lines, unplaced files included: the last row gives
            // "1 upward includes or unplaced files". Only the start and the end of the summary are
            // fixed, and the whole summary is printed on failure.
            QVERIFY2(summary.startsWith(QString("include_floors: %1 upward includes or unplaced files").arg(reports.size())), qPrintable(summary));
            QVERIFY(summary.endsWith("floors from the bottom: store theme ui models helpers platform services widgets screens"));
        }
    }

    // The folder is never created. The check must exit with 2, kept apart from the 1 for reports,
    // and print nothing on standard output.
    void aMissingFolderIsAnError()
    {
        QTemporaryDir tree;
        const CheckRun run = runCheck(tree.path() + "/absent");
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.lines.isEmpty());
    }
};

// No GUI is needed: the test only writes files and starts a process.
QTEST_GUILESS_MAIN(TestIncludeFloors)
#include "tst_include_floors.moc"
