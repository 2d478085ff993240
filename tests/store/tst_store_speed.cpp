#include "store/store_engine.h"
#include "support/temp_store.h"
#include "support/thread_time.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>

using store::StoreEngine;

// How long the store takes for a large value, against a like value of another kind: what it checks is a
// time, so it is run apart from the store's other tests.
class TestStoreSpeed : public QObject {
    Q_OBJECT
private slots:
    void largeMapReadsAboutAsFastAsAList()
    {
        QTemporaryDir dir;
        constexpr int kEntries = 40000;
        {
            ValueMap schedule;
            ValueList items;
            for (int i = 0; i < kEntries; ++i) {
                const Value item(ValueMap{{"box", i % 5}, {"dueDay", 1900 + i % 200}});
                schedule.insert(QStringLiteral("lesson_%1").arg(i), item);
                items.append(Value(ValueList{Value(QStringLiteral("lesson_%1").arg(i)), item}));
            }
            auto maps = openIn(dir, "maps");
            QVERIFY(maps->put("schedule", Value(schedule)).ok);
            auto lists = openIn(dir, "lists");
            QVERIFY(lists->put("schedule", Value(items)).ok);
        }
        // Open and read the value once, timed on this thread's own processor time where there is one, so
        // the time spent waiting for a busy machine's cores is not counted. The two kinds take turns and each
        // keeps its best of five, so what is left of a busy spell slows both alike. The map measured 1.01 to
        // 1.15 times the list, quiet and beside twelve busy loops on two cores.
        const auto now = &threadTimeNanos;
        const auto openAndRead = [&](const char *name) {
            const qint64 started = now();
            auto s = openIn(dir, name);
            const Value v = s->get("schedule");
            const qint64 took = now() - started;
            return (v.isMap() ? v.toMap().size() : v.toList().size()) == kEntries ? took : qint64(-1);
        };
        qint64 listTime = std::numeric_limits<qint64>::max(), mapTime = listTime;
        for (int run = 0; run < 5; ++run) {
            listTime = std::min(listTime, openAndRead("lists"));
            mapTime = std::min(mapTime, openAndRead("maps"));
        }
        QVERIFY(listTime > 0 && mapTime > 0);
        const QString figures = QStringLiteral("map %1 ms, list %2 ms: %3 times").arg(mapTime / 1e6).arg(listTime / 1e6).arg(double(mapTime) / double(listTime));
        qInfo("%s", qPrintable(figures));
        QVERIFY2(mapTime < 2 * listTime, qPrintable(figures));
        auto maps = openIn(dir, "maps");
        const ValueMap schedule = maps->get("schedule").toMap();
        QCOMPARE(schedule.size(), kEntries);
        QCOMPARE(schedule.value("lesson_39999")["dueDay"], Value(1900 + 39999 % 200));
    }

};

QTEST_GUILESS_MAIN(TestStoreSpeed)
#include "tst_store_speed.moc"
