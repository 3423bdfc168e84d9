#include "TestDatabases.h"

#include "db/GuardedCall.h"
#include "db/Schema.h"
#include "db/ServerRead.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <atomic>

class TestGateway : public QObject
{
    Q_OBJECT
private slots:
    // The gateway itself, with the statements of the open layout.
    void initTestCase_data() { TestDb::addBackendRows(false); }
    void init();
    void cleanup() { m_gateway.reset(); }

    void valuesAreBoundNeverSpliced();
    void rowWalkFailsOnNullColumn();
    void failedStatementReportsError();
    void transactionCommitsOrRollsBack();
    void serverTimeIsStyle120Text();
    void timeTextsCompareByteForByte();
    void eachThreadHasItsOwnConnection();
    void schemaCreationKeepsData();
    void unreachableServerFailsQuickly();
    void lostConnectionFailsTheWholeUnit();
    void duplicateKeyToldApart();
    void namesDifferingByTrailingBlanksAreOneAccount();
    void takenKeyInEveryDriverShape_data();
    void takenKeyInEveryDriverShape();
    void idleConnectionEndedByTheServer_data();
    void idleConnectionEndedByTheServer();
    // Calls of the guarded route, sent in one round trip.
    void oneTripKeepsEveryValue_data();
    void oneTripKeepsEveryValue();
    void oneTripWalksAndLastWords();
    void oneTripFailuresReadAsTheDriversDo_data();
    void oneTripFailuresReadAsTheDriversDo();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DbGateway> m_gateway;
};

void TestGateway::init()
{
    m_gateway = TestDb::open(TestDb::currentBackend(), m_dir);
}

void TestGateway::valuesAreBoundNeverSpliced()
{
    const QString hostile = QStringLiteral("x'); DELETE FROM UserInfo; --");
    TestDb::addAccount(*m_gateway, QStringLiteral("keep"), QStringLiteral("pw"), QStringLiteral("注册用户"));
    TestDb::addAccount(*m_gateway, hostile, QStringLiteral("o'brien"), QStringLiteral("注册用户"));
    QCOMPARE(TestDb::count(*m_gateway, QStringLiteral("UserInfo")), 2);
    QCOMPARE(TestDb::text(*m_gateway, QStringLiteral("SELECT pwd FROM UserInfo WHERE loginName=?"), {hostile},
                          QStringLiteral("pwd")),
             QStringLiteral("o'brien"));
}

void TestGateway::rowWalkFailsOnNullColumn()
{
    QVERIFY(m_gateway->DbExecute(QStringLiteral("INSERT INTO Moneys (loginName,fullMoney) VALUES (?,NULL)"),
                                 {QStringLiteral("a")}));
    DbRows rows = m_gateway->DbQuery(QStringLiteral("SELECT loginName, fullMoney FROM Moneys"));
    QVERIFY(!rows.atEnd());
    QCOMPARE(rows.text(QStringLiteral("loginName")), QStringLiteral("a"));
    QVERIFY(!rows.failed());
    rows.text(QStringLiteral("fullMoney"));
    QVERIFY(rows.failed());
    QVERIFY(rows.atEnd());
}

void TestGateway::failedStatementReportsError()
{
    QVERIFY(!m_gateway->DbExecute(QStringLiteral("INSERT INTO NoSuchTable VALUES (1)")));
    QVERIFY(!DbGateway::lastError().isEmpty());
    DbRows rows = m_gateway->DbQuery(QStringLiteral("SELECT * FROM NoSuchTable"));
    QVERIFY(rows.failed());
    QVERIFY(rows.atEnd());
    // The connection stays usable after a failure.
    QCOMPARE(TestDb::count(*m_gateway, QStringLiteral("UserInfo")), 0);
}

void TestGateway::transactionCommitsOrRollsBack()
{
    const QString insert = QStringLiteral("INSERT INTO Moneys (loginName,fullMoney) VALUES (?,?)");
    QVERIFY(!m_gateway->transaction([&] {
        return m_gateway->DbExecute(insert, {QStringLiteral("a"), QStringLiteral("1")}) &&
               m_gateway->DbExecute(QStringLiteral("INSERT INTO NoSuchTable VALUES (1)"));
    }));
    QCOMPARE(TestDb::count(*m_gateway, QStringLiteral("Moneys")), 0);
    QVERIFY(m_gateway->transaction([&] {
        return m_gateway->DbExecute(insert, {QStringLiteral("a"), QStringLiteral("1")}) &&
               m_gateway->transaction([&] {
                   return m_gateway->DbExecute(insert, {QStringLiteral("b"), QStringLiteral("2")});
               });
    }));
    QCOMPARE(TestDb::count(*m_gateway, QStringLiteral("Moneys")), 2);
}

void TestGateway::serverTimeIsStyle120Text()
{
    QVERIFY(m_gateway->DbExecute(
        QStringLiteral("INSERT INTO Moneys (loginName,fullMoney,addDate) VALUES (?,?,%1)")
            .arg(m_gateway->dialect().now()),
        {QStringLiteral("a"), QStringLiteral("5")}));
    const QString stamp =
        TestDb::text(*m_gateway, QStringLiteral("SELECT addDate FROM Moneys"), {}, QStringLiteral("addDate"));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                 .match(stamp)
                 .hasMatch(),
             qPrintable(stamp));
}

void TestGateway::timeTextsCompareByteForByte()
{
    const QString insert =
        QStringLiteral("INSERT INTO Moneys (loginName,fullMoney,addDate) VALUES ('a','1',?)");
    for (const char* stamp :
         {"2010-10-13 23:59:59", "2010-10-14 00:00:00", "2010-10-14 23:59:59", "2010-10-15 00:00:00"})
        QVERIFY(m_gateway->DbExecute(insert, {QString::fromLatin1(stamp)}));
    QCOMPARE(TestDb::count(*m_gateway, QStringLiteral("Moneys"),
                           QStringLiteral("addDate >= ? AND addDate < ?"),
                           {QStringLiteral("2010-10-14 00:00:00"), QStringLiteral("2010-10-15 00:00:00")}),
             2);
}

void TestGateway::eachThreadHasItsOwnConnection()
{
    std::atomic<int> failures{0};
    const auto work = [&](const QString& name) {
        DbThreadScope scope(*m_gateway);
        for (int i = 0; i < 40; ++i) {
            if (!m_gateway->DbExecute(QStringLiteral("INSERT INTO Moneys (loginName,fullMoney) VALUES (?,?)"),
                                      {name, QString::number(i)}))
                ++failures;
        }
    };
    std::unique_ptr<QThread> first(QThread::create(work, QStringLiteral("t1")));
    std::unique_ptr<QThread> second(QThread::create(work, QStringLiteral("t2")));
    first->start();
    second->start();
    work(QStringLiteral("main"));
    QVERIFY(first->wait(60000));
    QVERIFY(second->wait(60000));
    QCOMPARE(failures.load(), 0);
    QCOMPARE(TestDb::count(*m_gateway, QStringLiteral("Moneys")), 120);
}

void TestGateway::schemaCreationKeepsData()
{
    TestDb::addAccount(*m_gateway, QStringLiteral("admin"), QStringLiteral("pw"), QStringLiteral("管理员"));
    QVERIFY(!Schema::needsFirstAdministrator(*m_gateway));
    QVERIFY(Schema::create(*m_gateway));
    QCOMPARE(TestDb::count(*m_gateway, QStringLiteral("UserInfo")), 1);
    TestDb::clearTables(*m_gateway);
    QVERIFY(Schema::needsFirstAdministrator(*m_gateway));
}

void TestGateway::unreachableServerFailsQuickly()
{
    if (TestDb::currentBackend().name != QStringLiteral("postgres"))
        QSKIP("only a server can be unreachable");
    DbGateway gateway(
        DbConfig::parse(QStringLiteral("postgresql://nobody:none@127.0.0.1:1/none"), m_dir.path()));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!gateway.DbOpen());
    QVERIFY(!gateway.DbExecute(QStringLiteral("SELECT 1")));
    QVERIFY(timer.elapsed() < 15000);
}

void TestGateway::lostConnectionFailsTheWholeUnit()
{
    QVERIFY(m_gateway->DbExecute(QStringLiteral("CREATE TABLE Probe (v INTEGER)")));
    DbGateway worker(m_gateway->config());
    const bool postgres = TestDb::currentBackend().name == QStringLiteral("postgres");
    bool dropNext = false;
    worker.setStatementHook([&](const QString&) {
        if (!dropNext)
            return DbGateway::HookAction::Proceed;
        dropNext = false;
        if (!postgres)
            return DbGateway::HookAction::Fail;
        // Kill the worker's server connection and wait until it is really gone.
        m_gateway->DbExecute(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                                            "datname=current_database() AND pid<>pg_backend_pid()"));
        for (int k = 0; k < 1000 && TestDb::count(*m_gateway, QStringLiteral("pg_stat_activity"),
                                                  QStringLiteral("datname=current_database() AND "
                                                                 "pid<>pg_backend_pid()")) > 0;
             ++k)
            QThread::msleep(10);
        return DbGateway::HookAction::Proceed;
    });
    QVERIFY(worker.DbOpen());
    QList<bool> steps;
    // Work that ignores its own failures must still not commit anything.
    const bool committed = worker.transaction([&] {
        steps << worker.DbExecute(QStringLiteral("INSERT INTO Probe (v) VALUES (?)"), {1});
        dropNext = true;
        steps << worker.DbExecute(QStringLiteral("INSERT INTO Probe (v) VALUES (?)"), {2});
        steps << worker.DbExecute(QStringLiteral("INSERT INTO Probe (v) VALUES (?)"), {3});
        return true;
    });
    QVERIFY(!committed);
    QCOMPARE(steps, (QList<bool>{true, false, false}));
    QCOMPARE(TestDb::count(*m_gateway, QStringLiteral("Probe")), qint64(0));
    // The next unit runs on a fresh connection.
    QVERIFY(worker.transaction(
        [&] { return worker.DbExecute(QStringLiteral("INSERT INTO Probe (v) VALUES (4)")); }));
    QCOMPARE(TestDb::count(*m_gateway, QStringLiteral("Probe")), qint64(1));
}

void TestGateway::duplicateKeyToldApart()
{
    TestDb::addAccount(*m_gateway, QStringLiteral("boss"), QStringLiteral("pw"), QStringLiteral("管理员"));
    QVERIFY(!m_gateway->DbExecute(
        QStringLiteral("INSERT INTO UserInfo (loginName,payMoney,status) VALUES (?,0,0)"),
        {QStringLiteral("boss")}));
    QCOMPARE(DbGateway::lastErrorKind(), DbErrorKind::DuplicateKey);
    QVERIFY(!m_gateway->DbExecute(QStringLiteral("INSERT INTO NoSuchTable (x) VALUES (?)"), {1}));
    QCOMPARE(DbGateway::lastErrorKind(), DbErrorKind::Other);
}

void TestGateway::namesDifferingByTrailingBlanksAreOneAccount()
{
    TestDb::addAccount(*m_gateway, QStringLiteral("boss"), QStringLiteral("pw"), QStringLiteral("管理员"));
    for (const QString& name : {QStringLiteral("boss "), QStringLiteral("boss   ")}) {
        QVERIFY(!m_gateway->DbExecute(
            QStringLiteral("INSERT INTO UserInfo (loginName,payMoney,status) VALUES (?,0,0)"), {name}));
        QCOMPARE(DbGateway::lastErrorKind(), DbErrorKind::DuplicateKey);
    }
    // Leading blanks make another name; the forms remove every blank anyway.
    QVERIFY(m_gateway->DbExecute(
        QStringLiteral("INSERT INTO UserInfo (loginName,payMoney,status) VALUES (?,0,0)"),
        {QStringLiteral(" boss")}));
    QCOMPARE(TestDb::count(*m_gateway, QStringLiteral("UserInfo")), qint64(2));
}

void TestGateway::takenKeyInEveryDriverShape_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    const int mssql = int(DbBackend::SqlServer);
    const QString unique =
        "[FreeTDS][SQL Server]Violation of UNIQUE KEY constraint 'UserInfo_loginName'. Cannot "
        "insert duplicate key in object 'dbo.UserInfo'. The duplicate key value is (boss).";
    const QString terminated = " [FreeTDS][SQL Server]The statement has been terminated.";
    const QString truncated = "[FreeTDS][SQL Server]String or binary data would be truncated.";
    // Qt 6.4: the last code, the texts joined by a blank.
    QTest::newRow("6.4 unique") << mssql << "3621" << unique + terminated << true;
    QTest::newRow("6.4 truncated") << mssql << "3621" << truncated + terminated << false;
    QTest::newRow("6.4 Chinese")
        << mssql << "3621"
        << "违反了 UNIQUE KEY 约束“UserInfo_loginName”。不能在对象“dbo.UserInfo”中插入重复键。"
           "语句已终止。"
        << true;
    // Later versions: every code joined with ';', the states after the texts.
    QTest::newRow("joined unique") << mssql << "2627;3621" << unique + terminated + ", 23000;01000" << true;
    QTest::newRow("joined index") << mssql << "2601;3621" << QString() << true;
    QTest::newRow("joined truncated") << mssql << "8152;3621" << truncated + ", 22001;01000" << false;
    QTest::newRow("longer code") << mssql << "12627" << QString() << false;
    QTest::newRow("postgres") << int(DbBackend::Postgres) << "23505" << QString() << true;
}

void TestGateway::takenKeyInEveryDriverShape()
{
    QFETCH(int, backend);
    QFETCH(QString, code);
    QFETCH(QString, text);
    QFETCH(bool, taken);
    QCOMPARE(DbGateway::errorKindOf(DbBackend(backend), code, text),
             taken ? DbErrorKind::DuplicateKey : DbErrorKind::Other);
}

void TestGateway::idleConnectionEndedByTheServer_data()
{
    QTest::addColumn<QString>("work");
    for (const char* work : {"unit", "statement"})
        QTest::newRow(work) << QString::fromLatin1(work);
}

void TestGateway::idleConnectionEndedByTheServer()
{
    if (TestDb::currentBackend().name != QStringLiteral("postgres"))
        QSKIP("only a server ends connections");
    QFETCH(QString, work);
    DbGateway idle(m_gateway->config());
    const QString pid = TestDb::text(idle, "SELECT pg_backend_pid() AS pid", {}, "pid");
    QVERIFY(m_gateway->DbExecute("SELECT pg_terminate_backend(?)", {pid.toInt()}));
    QTRY_COMPARE(TestDb::count(*m_gateway, "pg_stat_activity", "pid = ?", {pid.toInt()}), 0);
    QStringList sent;
    idle.setStatementHook([&](const QString& sql) {
        sent << sql;
        return DbGateway::HookAction::Proceed;
    });
    // The first try works, on a new connection, without a question sent ahead of it.
    const QString insert = "INSERT INTO Moneys (loginName,fullMoney) VALUES ('a','1')";
    QVERIFY2(work == "unit" ? idle.transaction([&] { return idle.DbExecute(insert); })
                            : idle.DbExecute(insert),
             qPrintable(DbGateway::lastError()));
    QCOMPARE(sent.size(), work == "unit" ? 3 : 1);
    QVERIFY(TestDb::text(idle, "SELECT pg_backend_pid() AS pid", {}, "pid") != pid);
}

void TestGateway::oneTripKeepsEveryValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected"); // empty: the statement is refused before it is sent
    QTest::newRow("text") << QVariant("plain") << "plain";
    QTest::newRow("empty") << QVariant("") << "";
    QTest::newRow("null") << QVariant(QMetaType(QMetaType::QString)) << "NULL";
    QTest::newRow("quotes and marks") << QVariant("o'brien \"$1\" \\ ? --") << "o'brien \"$1\" \\ ? --";
    QTest::newRow("emoji") << QVariant("短信😀") << "短信😀";
    QTest::newRow("1 MB") << QVariant(QString(1 << 20, u'x')) << QString(1 << 20, u'x');
    QTest::newRow("bool") << QVariant(true) << "true";
    QTest::newRow("bigint") << QVariant(qint64(1) << 40) << "1099511627776";
    QTest::newRow("NUL") << QVariant(QStringLiteral("a") + QChar(0) + "b") << "";
}

namespace {

// The first row's v, as the client itself reads it; TestDb::text would ask as the owner.
QString ask(DbGateway& client, const QString& sql, const QVariantList& values = {})
{
    DbRows rows = client.DbQuery(sql, values);
    return rows.atEnd() ? QStringLiteral("error: ") + rows.error() : rows.text(QStringLiteral("v"));
}

} // namespace

void TestGateway::oneTripKeepsEveryValue()
{
    if (TestDb::currentBackend().name != QStringLiteral("postgres"))
        QSKIP("the guarded route exists on PostgreSQL");
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    const TestDb::GuardedDb db = TestDb::openGuarded();
    DbRows rows = db.client->DbQuery("SELECT '?' AS mark, COALESCE(CAST(? AS text), 'NULL') AS v", {value});
    if (expected.isEmpty() && !value.toString().isEmpty()) {
        // libpq would cut the text at the NUL; nothing is sent, and the connection stays usable.
        QVERIFY(rows.failed());
        QVERIFY(!DbGateway::lastAnswerLost());
        QCOMPARE(ask(*db.client, "SELECT ? AS v", {"after"}), "after");
        return;
    }
    QCOMPARE(rows.text("mark"), "?");
    QCOMPARE(rows.text("v"), expected);
    rows.next();
    QVERIFY(rows.atEnd() && !rows.failed());
}

void TestGateway::oneTripWalksAndLastWords()
{
    if (TestDb::currentBackend().name != QStringLiteral("postgres"))
        QSKIP("the guarded route exists on PostgreSQL");
    const TestDb::GuardedDb db = TestDb::openGuarded();
    DbGateway& client = *db.client;
    // A statement sent during a walk ends the walk, as the driver does with its own.
    DbRows walk = client.DbQuery("SELECT generate_series(1, ?) AS n", {5000});
    QCOMPARE(walk.text("n"), "1");
    QCOMPARE(ask(client, "SELECT ? AS v", {"next"}), "next");
    walk.next();
    QVERIFY(walk.atEnd());
    // A last word that gets no answer in time is given up with its connection.
    const QString pid = ask(client, "SELECT pg_backend_pid() AS v");
    QVERIFY(!client.DbExecuteWithin("SELECT pg_sleep(?)", {5}, 50));
    QVERIFY(DbGateway::lastAnswerLost());
    QVERIFY(ask(client, "SELECT pg_backend_pid() AS v") != pid);
    QVERIFY(client.DbExecuteWithin("SELECT ?", {1}, 5000));
    // It opens no connection of its own.
    client.closeThreadConnection();
    QVERIFY(!client.DbExecuteWithin("SELECT ?", {1}, 5000));
}

void TestGateway::oneTripFailuresReadAsTheDriversDo_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("failure");
    QTest::newRow("refused list") << "SELECT * FROM kavrel_api.list_accounts(?, NULL, NULL, NULL)"
                                  << "refused";
    QTest::newRow("time limit") << "SELECT pg_sleep(?)"
                                << "timed out";
    QTest::newRow("session ended mid-call") << "SELECT pg_terminate_backend(pg_backend_pid()), pg_sleep(?)"
                                            << "lost";
}

void TestGateway::oneTripFailuresReadAsTheDriversDo()
{
    if (TestDb::currentBackend().name != QStringLiteral("postgres"))
        QSKIP("the guarded route exists on PostgreSQL");
    QFETCH(QString, sql);
    QFETCH(QString, failure);
    const TestDb::GuardedDb db = TestDb::openGuarded();
    DbGateway& client = *db.client;
    QVERIFY(client.DbExecute("SET statement_timeout = 100"));
    DbRows rows = client.DbQuery(sql, {5});
    QVERIFY(rows.failed());
    // The refusal's code, the time-out's SQLSTATE and a lost connection are found where the
    // driver's failures put them.
    QCOMPARE(Guarded::listRefusal(rows.error()) == "no_session", failure == "refused");
    QCOMPARE(ServerRead::timedOut(rows.error(), 0), failure == "timed out");
    QCOMPARE(DbGateway::lastAnswerLost(), failure == "lost");
    QCOMPARE(ask(client, "SELECT ? AS v", {"after"}), "after");
}

QTEST_GUILESS_MAIN(TestGateway)
#include "tst_gateway.moc"
