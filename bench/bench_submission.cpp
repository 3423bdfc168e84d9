// Times a submission run of 30,000 numbers in 3 parts, per part, on SQLite and, when
// KAVREL_BENCH_PG (or KAVREL_TEST_PG) names a server, on PostgreSQL.
// Example: KAVREL_BENCH_PG=postgresql://kavrel:kavrel@127.0.0.1:54329/postgres bench_submission
#include "db/AccountSetup.h"
#include "db/DbGateway.h"
#include "db/Schema.h"
#include "sending/Composition.h"
#include "sending/SubmissionRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void measure(const QString& name, const QString& address, const QString& folder)
{
    DbGateway gateway(DbConfig::parse(address, folder));
    if (!gateway.DbOpen() || !Schema::create(gateway)) {
        std::printf("%s: cannot open %s\n", qPrintable(name), qPrintable(gateway.config().describe()));
        return;
    }
    for (const char* table : {"UserInfo", "Messages", "TelPhone", "Moneys"})
        gateway.DbExecute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    AccountSetup::createAdministrator(gateway,
                                      {QStringLiteral("bench"), QStringLiteral("pw"), QStringLiteral("pw"),
                                       QStringLiteral("bench"), QStringLiteral("bench")});
    gateway.DbExecute(QStringLiteral("UPDATE UserInfo SET payMoney=10000000"));

    RunRequest request;
    request.loginName = QStringLiteral("bench");
    request.password = QStringLiteral("pw");
    request.remainingBalance = 10000000;
    const QString text(200, QLatin1Char('m'));
    request.parts = cutParts(text, messageCount(messageCharacterCount(text)));
    for (int i = 0; i < 30000; ++i)
        request.numbers.append(QString::number(13800000000LL + i));

    double best = 1e18;
    for (int round = 0; round < 3; ++round) {
        SubmissionRun run(gateway, request);
        int charged = 0;
        QObject::connect(&run, &SubmissionRun::partCharged, [&] { ++charged; });
        QElapsedTimer timer;
        timer.start();
        run.run();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (charged != 3)
            std::printf("%s: only %d parts charged\n", qPrintable(name), charged);
        best = std::min(best, ms);
    }
    std::printf("%s: 30000 numbers in 3 parts: %.1f ms, %.1f ms per part (best of 3)\n", qPrintable(name),
                best, best / 3);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    measure(QStringLiteral("SQLite"), QStringLiteral("sqlite:bench.db"), dir.path());
    QString pg = qEnvironmentVariable("KAVREL_BENCH_PG");
    if (pg.isEmpty())
        pg = qEnvironmentVariable("KAVREL_TEST_PG");
    if (pg.isEmpty())
        std::printf("PostgreSQL: set KAVREL_BENCH_PG to a server address to measure it\n");
    else
        measure(QStringLiteral("PostgreSQL"), pg, dir.path());
    return 0;
}
