// The recharge page with 100,000 accounts: the account query from the click to the last row in
// the list, with the longest stall of the user-interface thread while it fills (a 5 ms
// heartbeat timer), against the bare walk of the same rows; then a recharge of 1,000 ticked
// rows through the page, against the bare statements. Offscreen, on SQLite and, when
// KAVREL_BENCH_PG (or KAVREL_TEST_PG) names a server, on PostgreSQL.
// Example: KAVREL_BENCH_PG=postgresql://kavrel:kavrel@127.0.0.1:54329/postgres bench_accounts
#include "admin/AccountQueries.h"
#include "admin/RechargeDlg.h"
#include "common/ReportModel.h"
#include "db/BalanceStatements.h"
#include "db/DbGateway.h"
#include "db/LoginStatements.h"
#include "db/Schema.h"
#include "db/SqlText.h"
#include "widgets/Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kAccounts = 100000;
constexpr int kTicked = 1000;

bool fill(DbGateway& gateway)
{
    for (const char* table : {"UserInfo", "Moneys", "TelPhone"})
        gateway.DbExecute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    return gateway.transaction([&] {
        if (!gateway.DbExecute(SqlText::insertAccount(gateway.dialect()),
                               {QStringLiteral("boss"), QStringLiteral("老板"), QStringLiteral("星河"),
                                QStringLiteral("bpw"), QStringLiteral("管理员"), QStringLiteral("路"),
                                QStringLiteral("1")}))
            return false;
        for (int k = 1; k < kAccounts; ++k) {
            if (!gateway.DbExecute(SqlText::insertAccount(gateway.dialect()),
                                   {QStringLiteral("user%1").arg(k, 6, 10, QLatin1Char('0')),
                                    QStringLiteral("张三"), QStringLiteral("星河公司"),
                                    QStringLiteral("pw%1").arg(k), QStringLiteral("注册用户"),
                                    QStringLiteral("北京路1号"), QStringLiteral("13800000000")}))
                return false;
        }
        return true;
    });
}

double bareWalkMs(DbGateway& gateway)
{
    QElapsedTimer timer;
    timer.start();
    int rows = 0;
    AccountQueries::rechargeAccounts(QString())(gateway, [&](ReportRow) {
        ++rows;
        return true;
    });
    return rows == kAccounts ? timer.nsecsElapsed() / 1e6 : -1;
}

void measure(const QString& label, const QString& address, const QString& folder)
{
    DbGateway gateway(DbConfig::parse(address, folder));
    if (!gateway.DbOpen() || !Schema::create(gateway) || !fill(gateway)) {
        std::printf("%s: cannot prepare the database: %s\n", qPrintable(label),
                    qPrintable(DbGateway::lastError()));
        return;
    }
    SessionUser session;
    session.loginName = QStringLiteral("boss");
    session.password = QStringLiteral("bpw");
    DbLogin(gateway, session, session.loginName, session.password);
    const double bare = bareWalkMs(gateway);

    CRechargeDlg page(PageContext{gateway, session, folder}, nullptr);
    page.resize(630, 390);
    page.show();
    QString told;
    int messages = 0;
    Dialogs::setMessageHook([&](const Dialogs::Message& message) {
        told = message.text;
        ++messages;
        return true;
    });
    double worstBatch = 0;
    QElapsedTimer batch;
    QObject::connect(page.model(), &QAbstractItemModel::rowsAboutToBeInserted, [&] { batch.start(); });
    QObject::connect(page.model(), &QAbstractItemModel::rowsInserted,
                     [&] { worstBatch = std::max(worstBatch, batch.nsecsElapsed() / 1e6); });
    QElapsedTimer resetTimer;
    double worstReset = 0;
    QObject::connect(page.model(), &QAbstractItemModel::modelAboutToBeReset, [&] { resetTimer.start(); });
    QObject::connect(page.model(), &QAbstractItemModel::modelReset,
                     [&] { worstReset = std::max(worstReset, resetTimer.nsecsElapsed() / 1e6); });
    bool finished = false;
    QObject::connect(page.query(), &ListQuery::finished, [&] { finished = true; });

    double longestStall = 0;
    QElapsedTimer tick;
    QTimer heartbeat;
    heartbeat.setInterval(5);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, tick.nsecsElapsed() / 1e6);
        tick.restart();
    });
    double best = 1e9;
    double bestStall = 0;
    for (int run = 0; run < 3; ++run) {
        finished = false;
        longestStall = 0;
        QElapsedTimer timer;
        timer.start();
        tick.start();
        heartbeat.start();
        page.findChild<QPushButton*>(QStringLiteral("rechargeQueryButton"))->click();
        while (!finished)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double ms = timer.nsecsElapsed() / 1e6;
        heartbeat.stop();
        if (page.model()->rowCount() != kAccounts) {
            std::printf("%s: the list holds %d rows\n", qPrintable(label), page.model()->rowCount());
            return;
        }
        if (ms < best) {
            best = ms;
            bestStall = longestStall;
        }
    }
    std::printf(
        "%s account query, %d accounts, click to last row: %.0f ms (goal < 1000), longest stall of the "
        "window %.1f ms (goal < 50); slowest batch into the list %.1f ms, slowest clearing of the "
        "list %.1f ms; bare walk %.0f ms, ratio %.2f; closing message \"%s\"\n",
        qPrintable(label), kAccounts, best, bestStall, worstBatch, worstReset, bare, best / bare,
        qPrintable(told));

    // Recharge of ticked rows through the page, every message box answered at once.
    ReportModel* model = page.model();
    for (int row = 0; row < kTicked; ++row)
        model->setData(model->index(row * (kAccounts / kTicked), 0), Qt::Checked, Qt::CheckStateRole);
    page.findChild<QLineEdit*>(QStringLiteral("rechargeCountEdit"))->setText(QStringLiteral("10"));
    messages = 0;
    QElapsedTimer timer;
    timer.start();
    page.findChild<QPushButton*>(QStringLiteral("rechargeButton"))->click();
    const double pageMs = timer.nsecsElapsed() / 1e6;
    const bool allDone = messages == 2 * kTicked && model->rowCount() == 0;
    timer.restart();
    for (int k = 1; k <= kTicked; ++k)
        DbRecharge(gateway, session, QStringLiteral("user%1").arg(k, 6, 10, QLatin1Char('0')),
                   QStringLiteral("10"));
    const double bareMs = timer.nsecsElapsed() / 1e6;
    std::printf(
        "%s recharge of %d ticked rows: %.2f ms per row%s; bare statements %.2f ms per row, ratio %.2f\n",
        qPrintable(label), kTicked, pageMs / kTicked, allDone ? "" : " (NOT ALL DONE)", bareMs / kTicked,
        pageMs / bareMs);
    Dialogs::setMessageHook({});
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
