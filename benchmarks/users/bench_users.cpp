// SPDX-License-Identifier: LGPL-2.1-or-later
// Cost of walking the account and group databases, alone and from several threads at once (the
// walks share one cursor of the C library, so the library runs them one at a time).
#include <VUser>

#include <QtTest/qtest.h>

#include <thread>
#include <vector>

class bench_Users : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void walks_data()
    {
        QTest::addColumn<int>("threads");
        for (int t : { 1, 2, 4, 8, 16 })
            QTest::addRow("%d threads", t) << t;
    }

    // Each thread makes 100 walks of each kind; the figure is for all of them together.
    void walks()
    {
        QFETCH(int, threads);
        const QStringList users = VUser::allUserNames();
        const QStringList groups = VUserGroup::allGroupNames();
        QBENCHMARK {
            std::vector<std::thread> pool;
            for (int t = 0; t < threads; ++t) {
                pool.emplace_back([&] {
                    for (int i = 0; i < 100; ++i) {
                        if (VUser::allUserNames() != users || VUserGroup::allGroupNames() != groups)
                            qFatal("a walk came back wrong");
                    }
                });
            }
            for (std::thread &th : pool)
                th.join();
        }
    }
};

QTEST_GUILESS_MAIN(bench_Users)
#include "bench_users.moc"
