#pragma once

#include "db/SqlDialect.h"

#include <QString>

// Where the service database is. Written as one address so that a single environment
// variable (KAVREL_DB) can override the build's default:
//   sqlite:kavrel.db                       file relative to the start folder, or absolute
//   postgresql://user:pass@host:5432/name
//   mssql://user:pass@host:1433/catalog    SQL Server through unixODBC and FreeTDS
struct DbConfig
{
    DbBackend backend = DbBackend::Sqlite;
    QString host;
    int port = 0;
    QString database; // catalog name, or the SQLite file path
    QString user;
    QString password;
    int connectTimeoutSeconds = 4;

    bool isValid() const { return !database.isEmpty(); }
    bool isEmbedded() const { return backend == DbBackend::Sqlite; }
    // Address without the password, for messages and logs.
    QString describe() const;
    // ODBC connection string for SQL Server.
    QString odbcConnectionString() const;

    // Parses an address; relative SQLite paths are resolved against startFolder.
    static DbConfig parse(const QString& address, const QString& startFolder, QString* error = nullptr);
    // KAVREL_DB if set, else the build's default.
    static QString configuredAddress();
    static DbConfig fromEnvironment(const QString& startFolder, QString* error = nullptr);
};
