#include "db/DbConfig.h"
#include "db/GuardedApi.h"
#include "db/Schema.h"
#include "db/SqlText.h"

#include <QRegularExpression>
#include <QTest>

class TestSqlText : public QObject
{
    Q_OBJECT
private slots:
    void serverTimePerBackend();
    void sqlServerCastsLongTexts();
    void schemaHasFiveTablesPerBackend_data();
    void schemaHasFiveTablesPerBackend();
    void sqlServerSchemaTypes();
    void postgresTimesUseByteOrder();
    void parseAddresses();
    void odbcGoesThroughFreeTds();
};

void TestSqlText::serverTimePerBackend()
{
    QCOMPARE(SqlDialect(DbBackend::SqlServer).now(), QStringLiteral("convert(varchar(100),getdate(),120)"));
    QVERIFY(SqlDialect(DbBackend::Sqlite).now().contains(QStringLiteral("localtime")));
    QVERIFY(SqlDialect(DbBackend::Postgres).now().contains(QStringLiteral("YYYY-MM-DD HH24:MI:SS")));
}

void TestSqlText::sqlServerCastsLongTexts()
{
    const QString sql = SqlText::insertMessage(SqlDialect(DbBackend::SqlServer));
    QCOMPARE(sql, QStringLiteral("INSERT INTO Messages (loginName,message,addDate,status,CountNum) VALUES "
                                 "(?,CAST(? AS nvarchar(max)),convert(varchar(100),getdate(),120),?,"
                                 "CAST(? AS nvarchar(max)))"));
    QCOMPARE(sql.count(QLatin1Char('?')), 4);
    QVERIFY(!SqlText::insertMessage(SqlDialect(DbBackend::Postgres)).contains(QStringLiteral("CAST")));
    QVERIFY(SqlText::insertAccount(SqlDialect(DbBackend::SqlServer)).contains(QStringLiteral("getdate()")));
}

void TestSqlText::schemaHasFiveTablesPerBackend_data()
{
    QTest::addColumn<int>("backend");
    QTest::newRow("sqlite") << int(DbBackend::Sqlite);
    QTest::newRow("postgres") << int(DbBackend::Postgres);
    QTest::newRow("sqlserver") << int(DbBackend::SqlServer);
}

void TestSqlText::schemaHasFiveTablesPerBackend()
{
    QFETCH(int, backend);
    const QStringList ddl = Schema::statements(static_cast<DbBackend>(backend));
    const QString all = ddl.join(QLatin1Char('\n'));
    for (const char* table :
         {"UserInfo (", "Messages (", "TelPhone (", "UserRecv (", "Moneys (", "SubmittedParts (", "OptOut ("})
        QVERIFY2(all.contains(QStringLiteral("CREATE TABLE ")) && all.contains(QLatin1String(table)), table);
    // Function bodies are dollar-quoted and keep their semicolons; nothing else does.
    static const QRegularExpression body(QStringLiteral("\\$\\$.*\\$\\$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    for (QString statement : ddl)
        QVERIFY(!statement.remove(body).contains(QLatin1Char(';')) &&
                !statement.contains(QStringLiteral("--")));
    for (const char* column :
         {"loginName", "userName", "parentName", "pwd", "type", "payMoney", "addDate", "status", "recvs",
          "Address", "telephone", "daili", "CountNum", "fullMoney", "Num", "tel", "telPhone"})
        QVERIFY2(all.contains(QLatin1String(column)), column);
}

void TestSqlText::sqlServerSchemaTypes()
{
    const QStringList ddl = Schema::statements(DbBackend::SqlServer);
    QCOMPARE(ddl.size(), 7);
    for (const QString& statement : ddl)
        QVERIFY(statement.startsWith(QStringLiteral("IF OBJECT_ID(N'")));
    const QString all = ddl.join(QLatin1Char('\n'));
    QVERIFY(all.contains(QStringLiteral("message   nvarchar(max)")));
    QVERIFY(all.contains(QStringLiteral("CountNum  varchar(max)")));
    QVERIFY(all.contains(QStringLiteral("tel       varchar(max)")));
    QCOMPARE(all.count(QRegularExpression(
                 QStringLiteral("addDate\\s+varchar\\(19\\) COLLATE Latin1_General_BIN2"))),
             6);
    QVERIFY(all.contains(QStringLiteral("payMoney   bigint NOT NULL DEFAULT 0")));
}

void TestSqlText::postgresTimesUseByteOrder()
{
    const QString all = Schema::statements(DbBackend::Postgres).join(QLatin1Char('\n'));
    QCOMPARE(all.count(QStringLiteral("varchar(19) COLLATE \"C\"")), 6);
    // A name that differs only by trailing blanks is the same account to every statement.
    QVERIFY(all.contains(QStringLiteral(
        "UNIQUE INDEX IF NOT EXISTS UserInfo_loginName_trimmed ON UserInfo (rtrim(loginName))")));
    // Written parts are announced on the channel the watches listen on.
    QVERIFY(all.contains(QStringLiteral("pg_notify('%1', '')").arg(GuardedApi::kAlertChannel)));
}

void TestSqlText::parseAddresses()
{
    DbConfig sqlite = DbConfig::parse(QStringLiteral("sqlite:kavrel.db"), QStringLiteral("/opt/sms"));
    QCOMPARE(sqlite.backend, DbBackend::Sqlite);
    QCOMPARE(sqlite.database, QStringLiteral("/opt/sms/kavrel.db"));
    QVERIFY(sqlite.isEmbedded());

    DbConfig pg = DbConfig::parse(QStringLiteral("postgresql://sms:p%40ss@10.0.0.5:6543/smsdb"), QString());
    QCOMPARE(pg.backend, DbBackend::Postgres);
    QCOMPARE(pg.host, QStringLiteral("10.0.0.5"));
    QCOMPARE(pg.port, 6543);
    QCOMPARE(pg.password, QStringLiteral("p@ss"));
    QCOMPARE(pg.database, QStringLiteral("smsdb"));
    QVERIFY(!pg.describe().contains(QStringLiteral("p@ss")));

    DbConfig ms = DbConfig::parse(QStringLiteral("mssql://sa:pw@db.local/Catalog"), QString());
    QCOMPARE(ms.backend, DbBackend::SqlServer);
    QCOMPARE(ms.port, 1433);

    QString error;
    QVERIFY(!DbConfig::parse(QStringLiteral("mysql://x@y/z"), QString(), &error).isValid());
    QVERIFY(!error.isEmpty());
}

void TestSqlText::odbcGoesThroughFreeTds()
{
    DbConfig ms = DbConfig::parse(QStringLiteral("mssql://sms:secret@192.0.2.1:1433/sms"), QString());
    const QString text = ms.odbcConnectionString();
    QVERIFY(text.startsWith(QStringLiteral("DRIVER={FreeTDS};SERVER=192.0.2.1;PORT=1433;DATABASE=sms;")));
    QVERIFY(text.contains(QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8")));
    QCOMPARE(SqlDialect(DbBackend::SqlServer).driverName(), QStringLiteral("QODBC"));
}

QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_sql_text.moc"
