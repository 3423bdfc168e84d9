// Times what the opt-out list adds to a submission: 30,000 numbers screened against a list of
// 1,000,000 (imported from a number file, which is timed too), on SQLite and, when KAVREL_BENCH_PG (or
// KAVREL_TEST_PG) names a server, on an open and a guarded PostgreSQL database. It prints the screening alone
// and a one-part run of the 30,000 numbers with an empty list and with the full one; their difference is what
// the list adds (on a guarded database it includes the server's own check of the part). Example:
// KAVREL_BENCH_PG=postgresql://kavrel:kavrel@127.0.0.1:54329/postgres bench_opt_out
#include "admin/OptOutProcedures.h"
#include "db/AccountSetup.h"
#include "db/DbGateway.h"
#include "db/GuardedSetup.h"
#include "db/LoginStatements.h"
#include "db/OptOutStatements.h"
#include "db/Schema.h"
#include "sending/Composition.h"
#include "sending/SubmissionRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

constexpr int kListed = 1000000;
constexpr int kNumbers = 30000;
constexpr int kRounds = 7;

// The list's numbers are spread over the whole key, each a mobile number: the k-th is 13, 15
// or 18 (by k mod 3) followed by k * 2654435761 mod 10^9, a different one for every k. The
// submission takes every seventh of the first 21,000 of them (3,000 listed) and 27,000 numbers
// from beyond the list.
constexpr qint64 kSpread = 2654435761LL;

QString nth(qint64 k)
{
    static const qint64 prefixes[] = {13, 15, 18};
    return QString::number(prefixes[k % 3] * 1000000000LL + (k * kSpread) % 1000000000LL);
}

// The list as an administrator imports it: a number file of a million lines.
QString listFile(const QString& folder)
{
    QByteArray bytes;
    for (int k = 1; k <= kListed; ++k)
        bytes += nth(k).toLatin1() + "\r\n";
    const QString path = folder + QStringLiteral("/optout.txt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::printf("cannot write %s\n", qPrintable(path));
    return path;
}

QStringList submissionNumbers()
{
    QStringList numbers;
    for (int k = 1; k <= kNumbers; ++k)
        numbers << (k % 10 == 0 ? nth(7LL * k / 10) : nth(kListed + k));
    return numbers;
}

struct Figures
{
    double median = 0;
    double fastest = 0;
    double worst = 0;
    double clientCpu = 0;  // per round, this thread's
    double serverCpu = -1; // per round, the server process of the connection's; -1 unknown
};

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The CPU time the PostgreSQL process of the gateway's connection has used, from /proc (the
// benchmark's server runs on this machine); -1 when it cannot be read.
double serverCpuMs(DbGateway& gateway)
{
    if (gateway.config().backend != DbBackend::Postgres)
        return -1;
    DbRows rows = gateway.DbQuery(QStringLiteral("SELECT pg_backend_pid() AS pid"));
    QFile stat(QStringLiteral("/proc/%1/stat").arg(rows.text(QStringLiteral("pid"))));
    if (rows.failed() || !stat.open(QIODevice::ReadOnly))
        return -1;
    // Fields 14 and 15, user and system time in clock ticks, after the name in parentheses.
    const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
    return fields.size() < 13 ? -1
                              : (fields[11].toDouble() + fields[12].toDouble()) * 1e3 / sysconf(_SC_CLK_TCK);
}

template <typename Work> Figures timed(DbGateway& gateway, Work work)
{
    QList<double> ms;
    const double serverBefore = serverCpuMs(gateway);
    const double clientBefore = threadCpuMs();
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        ms << timer.nsecsElapsed() / 1e6;
    }
    Figures figures;
    figures.clientCpu = (threadCpuMs() - clientBefore) / kRounds;
    const double serverAfter = serverCpuMs(gateway);
    if (serverBefore >= 0 && serverAfter >= 0)
        figures.serverCpu = (serverAfter - serverBefore) / kRounds;
    std::sort(ms.begin(), ms.end());
    figures.median = ms[kRounds / 2];
    figures.fastest = ms.first();
    figures.worst = ms.last();
    return figures;
}

// One part of short text to the 30,000 numbers, written and charged.
Figures runs(DbGateway& gateway, const SessionUser& account, qint64& removed)
{
    const RunRequest request{account.loginName, account.password, cutParts(QStringLiteral("hi"), 1),
                             submissionNumbers(), 1000000000};
    return timed(gateway, [&] {
        SubmissionRun run(gateway, request);
        QObject::connect(&run, &SubmissionRun::finished, [&](const RunSummary& summary) {
            removed = summary.optedOut;
            if (!summary.stopMessage.isEmpty())
                std::printf("run stopped: %s\n", qPrintable(summary.stopMessage));
        });
        run.run();
    });
}

void measure(const QString& name, DbGateway& owner, DbGateway& client, const SessionUser& account,
             const QString& folder)
{
    owner.DbExecute(QStringLiteral("DELETE FROM OptOut"));
    qint64 removed = 0;
    const Figures empty = runs(client, account, removed);
    QElapsedTimer import;
    import.start();
    const OptOutProcedures::Result imported = OptOutProcedures::importFile(client, account, listFile(folder));
    std::printf("%s: import of a %d-number file: %.1f s (%s)\n", qPrintable(name), kListed,
                import.elapsed() / 1000.0, qPrintable(imported.message));
    if (imported.total != kListed)
        return;
    if (owner.config().backend == DbBackend::Postgres)
        owner.DbExecute(QStringLiteral("VACUUM ANALYZE OptOut"));
    const Figures full = runs(client, account, removed);
    const Figures screening = timed(client, [&] {
        QStringList numbers = submissionNumbers();
        qint64 left = 0;
        if (!DbScreenOptOut(client, account, numbers, &left))
            std::printf("%s: screening failed: %s\n", qPrintable(name), qPrintable(DbGateway::lastError()));
    });
    std::printf("%s: screening %d numbers against %d (%lld listed): median %.1f ms, fastest %.1f ms, "
                "worst %.1f ms; CPU per screening: client %.1f ms, server %s\n",
                qPrintable(name), kNumbers, kListed, static_cast<long long>(removed), screening.median,
                screening.fastest, screening.worst, screening.clientCpu,
                screening.serverCpu < 0
                    ? "(in the client)"
                    : qPrintable(QStringLiteral("%1 ms").arg(screening.serverCpu, 0, 'f', 1)));
    std::printf("%s: one-part run of %d numbers: empty list %.1f ms, full list %.1f ms (medians of %d); "
                "the list adds %.1f ms (fastest runs %.1f and %.1f ms)\n",
                qPrintable(name), kNumbers, empty.median, full.median, kRounds, full.median - empty.median,
                empty.fastest, full.fastest);
}

// A database of its own with the service tables, emptied, and an account to submit from.
bool prepare(DbGateway& gateway, SessionUser& account)
{
    if (!gateway.DbOpen() || !Schema::create(gateway))
        return false;
    for (const char* table : {"UserInfo", "Messages", "TelPhone", "Moneys", "SubmittedParts"})
        gateway.DbExecute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    AccountSetup::createAdministrator(gateway,
                                      {QStringLiteral("bench"), QStringLiteral("pw"), QStringLiteral("pw"),
                                       QStringLiteral("bench"), QStringLiteral("bench")});
    gateway.DbExecute(QStringLiteral("UPDATE UserInfo SET payMoney=1000000000"));
    account.loginName = QStringLiteral("bench");
    account.password = QStringLiteral("pw");
    return true;
}

QString database(const QString& server, const QString& name)
{
    DbGateway admin(DbConfig::parse(server, QString()));
    admin.DbExecute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    admin.DbExecute(QStringLiteral("CREATE DATABASE %1").arg(name));
    QUrl url(server);
    url.setPath(QLatin1Char('/') + name);
    return url.toString();
}

void measurePostgres(const QString& server, const QString& folder)
{
    DbGateway open(DbConfig::parse(database(server, QStringLiteral("kavrel_bench_opt_out")), folder));
    SessionUser account;
    if (prepare(open, account))
        measure(QStringLiteral("PostgreSQL (open)"), open, open, account, folder);
    else
        std::printf("PostgreSQL: cannot open %s\n", qPrintable(open.config().describe()));

    QUrl address(database(server, QStringLiteral("kavrel_bench_opt_out_guarded")));
    DbGateway owner(DbConfig::parse(address.toString(), folder));
    const QString role = QStringLiteral("kavrel_bench_client");
    if (!prepare(owner, account) || !GuardedSetup::guard(owner, role, {}).ok) {
        std::printf("PostgreSQL (guarded): cannot guard %s\n", qPrintable(owner.config().describe()));
        return;
    }
    address.setUserName(role);
    address.setPassword(QString());
    DbGateway client(DbConfig::parse(address.toString(), folder));
    // The login dialog names the account; the login fills in the rest.
    SessionUser session = account;
    if (!client.DbOpen() || DbLogin(client, session, QStringLiteral("bench"), QStringLiteral("pw")).result !=
                                LoginResult::Accepted) {
        std::printf("PostgreSQL (guarded): cannot log in: %s\n", qPrintable(DbGateway::lastError()));
        return;
    }
    client.setSession(session.token);
    measure(QStringLiteral("PostgreSQL (guarded)"), owner, client, session, folder);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    DbGateway sqlite(DbConfig::parse(QStringLiteral("sqlite:bench.db"), dir.path()));
    SessionUser account;
    if (prepare(sqlite, account))
        measure(QStringLiteral("SQLite"), sqlite, sqlite, account, dir.path());
    QString pg = qEnvironmentVariable("KAVREL_BENCH_PG");
    if (pg.isEmpty())
        pg = qEnvironmentVariable("KAVREL_TEST_PG");
    if (pg.isEmpty())
        std::printf("PostgreSQL: set KAVREL_BENCH_PG to a server address to measure it\n");
    else
        measurePostgres(pg, dir.path());
    return 0;
}
