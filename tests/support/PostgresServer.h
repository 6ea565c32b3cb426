#pragma once
// A throwaway PostgreSQL for the tests of one process, or of a whole ctest run when
// TORVIK_TEST_POSTGRES names the state file of the one its fixture started; each test takes a
// fresh database of its own from it.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "server/PostgresStorage.h"
#include "support/TempDir.h"

namespace TestSupport {

class PostgresServer {
public:
    static PostgresServer& Shared() {
        static PostgresServer server;
        return server;
    }

    // Runs SQL on a database of the server ("postgres": the maintenance one); its error or "".
    // `value`, when given, gets the first column of the first row.
    std::string Exec(const std::string& database, const std::string& sql,
                     std::string* value = nullptr) const {
        PGconn* conn = PQconnectdb(Address(database).c_str());
        std::string error;
        if (PQstatus(conn) != CONNECTION_OK) {
            error = PQerrorMessage(conn);
        } else {
            PGresult* r = PQexec(conn, sql.c_str());
            const ExecStatusType status = PQresultStatus(r);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
                error = PQresultErrorMessage(r);
            } else if (value && PQntuples(r) > 0 && PQnfields(r) > 0) {
                *value = PQgetvalue(r, 0, 0);
            }
            PQclear(r);
        }
        PQfinish(conn);
        return error;
    }

    std::string Address(const std::string& database) const {
        return "postgresql://torvik@127.0.0.1:" + std::to_string(port) + "/" + database;
    }

private:
    PostgresServer() {
        TorvikServer::PostgresStorage::Enable();
        const char* shared = std::getenv("TORVIK_TEST_POSTGRES");
        std::string state = shared && *shared ? shared : "";
        if (state.empty()) {
            own = std::make_unique<TempDir>();
            state = own->File("state");
            if (Cluster("start", state) != 0) {
                throw std::runtime_error(
                    "cannot start PostgreSQL (tests/support/postgres-cluster)");
            }
        }
        std::ifstream in(state);
        if (!(in >> port)) {
            throw std::runtime_error("no PostgreSQL state in " + state);
        }
        stateFile = state;
    }
    ~PostgresServer() {
        if (own) {
            Cluster("stop", stateFile);
        }
    }

    static int Cluster(const char* command, const std::string& state) {
        const std::filesystem::path script =
            std::filesystem::path(TORVIK_CONTENT_DIR).parent_path() /
            "tests/support/postgres-cluster";
        const std::string line = "'" + script.string() + "' " + command + " '" + state + "'";
        return std::system(line.c_str());
    }

    std::unique_ptr<TempDir> own;  // set when this process started the server
    std::string stateFile;
    int port = 0;
};

// A fresh, empty database, dropped with the object.
class PostgresDatabase {
public:
    PostgresDatabase() : name(NextName()) {
        const std::string error = PostgresServer::Shared().Exec(
            "postgres", "CREATE DATABASE " + name + " TEMPLATE template0");
        if (!error.empty()) {
            throw std::runtime_error("CREATE DATABASE failed: " + error);
        }
    }
    ~PostgresDatabase() {
        PostgresServer::Shared().Exec("postgres",
                                      "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    }
    PostgresDatabase(const PostgresDatabase&) = delete;
    PostgresDatabase& operator=(const PostgresDatabase&) = delete;

    const std::string& Name() const { return name; }
    std::string Address() const { return PostgresServer::Shared().Address(name); }
    std::string Exec(const std::string& sql) const {
        return PostgresServer::Shared().Exec(name, sql);
    }
    // The first column of the first row ("" when there is none).
    std::string Value(const std::string& sql) const {
        std::string value;
        const std::string error = PostgresServer::Shared().Exec(name, sql, &value);
        EXPECT_EQ(error, "") << sql;
        return value;
    }

private:
    static std::string NextName() {
        static std::atomic<int> next{0};
        return "test_" + std::to_string(getpid()) + "_" + std::to_string(next++);
    }

    std::string name;
};

}  // namespace TestSupport
