// The one-pass read that reports, export and archive use, beside stepping the same
// statement with the SQLite API, over the million-row punch table: into a store of
// every row, and row by row with nothing kept. Peak memory of the stored runs.

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <iostream>

#include "direct_sqlite.h"
#include "platform/engine/database.h"
#include "platform/engine/one_pass_read.h"
#include "platform/engine/query.h"
#include "process_memory.h"
#include "punch_data.h"

namespace bench {
namespace {

QString g_folder;
PunchData g_punch;

// Every row of the table from a date on, in the order of its primary index.
const QString kSql = QStringLiteral(
    "SELECT \"Employee ID\", \"In Time\", \"Out Time\", \"Elapsed\", \"Open\", \"Memo\" FROM "
    "\"Punch\" "
    "WHERE \"In Time\" >= :from ORDER BY \"Employee ID\", \"In Time\"");
constexpr double kFrom = 0;

struct Direct {
    DirectConnection connection{g_folder.toStdString()};
    std::unique_ptr<DirectStatement> statement;

    Direct() {
        connection.attach(g_punch.path.toStdString(), "Punch");
        std::string sql = kSql.toStdString();
        sql.replace(sql.find(":from"), 5, "?1");
        statement = std::make_unique<DirectStatement>(connection.handle(), sql);
    }
};

void BM_OnePassReadAll(benchmark::State& state) {
    engine::Database db;
    db.setDirectory(g_folder);
    db.open();
    double peak = 0;
    qint64 rows = 0, bytes = 0;
    for (auto _ : state) {
        PeakMemory memory;
        const engine::ResultStore store =
            engine::readAll(db, kSql, {{QStringLiteral("from"), kFrom}});
        rows = store.rowCount();
        bytes = store.memoryBytes();
        peak = std::max(peak, memory.megabytes());  // later rounds reuse the first one's memory
    }
    state.counters["rows"] = double(rows);
    state.counters["store_MB"] = double(bytes) / 1e6;
    state.counters["peak_MB"] = peak;
}

// Every row of the statement, copied into a vector, as a direct program keeps them.
std::vector<CellRow> readEveryRow(Direct& direct) {
    std::vector<CellRow> kept;
    DirectStatement& s = *direct.statement;
    s.bindReal(1, kFrom);
    CellRow row;
    while (s.step()) {
        s.readRow(row);
        kept.push_back(row);
    }
    s.reset();
    return kept;
}

// The same rows held by a query of the engine.
void openHeldResult(engine::Database& db, engine::Query& q) {
    db.setDirectory(g_folder);
    db.open();
    q.setSql(kSql);
    q.setParam(QStringLiteral("from"), kFrom);
    q.open();
}

void BM_DirectReadAll(benchmark::State& state) {
    Direct direct;
    double peak = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        PeakMemory memory;
        const std::vector<CellRow> kept = readEveryRow(direct);
        rows = qint64(kept.size());
        peak = std::max(peak, memory.megabytes());
    }
    state.counters["rows"] = double(rows);
    state.counters["peak_MB"] = peak;
}

void BM_OnePassReadEach(benchmark::State& state) {
    engine::Database db;
    db.setDirectory(g_folder);
    db.open();
    for (auto _ : state) {
        double hours = 0;
        qint64 characters = 0;
        engine::readEach(db, kSql, {{QStringLiteral("from"), kFrom}},
                         [&](const engine::ResultRow& row) {
                             hours += row.number(3);
                             characters += row.text(0).size() + row.text(5).size();
                             return true;
                         });
        benchmark::DoNotOptimize(hours);
        benchmark::DoNotOptimize(characters);
    }
}

void BM_DirectStepEach(benchmark::State& state) {
    Direct direct;
    for (auto _ : state) {
        double hours = 0;
        qint64 characters = 0;
        DirectStatement& s = *direct.statement;
        s.bindReal(1, kFrom);
        sqlite3_stmt* stmt = s.get();
        while (s.step()) {
            hours += sqlite3_column_double(stmt, 3);
            // The same texts as the layer hands out: UTF-16 strings.
            characters +=
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                  sqlite3_column_bytes(stmt, 0))
                    .size();
            characters +=
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 5)),
                                  sqlite3_column_bytes(stmt, 5))
                    .size();
        }
        s.reset();
        benchmark::DoNotOptimize(hours);
        benchmark::DoNotOptimize(characters);
    }
}

// A move across a whole held result, as the grids and the report row store make it:
// the query's one-step move, the same move as single steps, and the direct program's
// index into the vector of rows it read.
void BM_QueryMoveByToLast(benchmark::State& state) {
    engine::Database db;
    engine::Query q(db);
    openHeldResult(db, q);
    const int distance = q.rowCount() - 1;
    for (auto _ : state) {
        q.first();
        benchmark::DoNotOptimize(q.moveBy(distance));
    }
    state.counters["rows"] = double(q.rowCount());
}

void BM_QueryStepsToLast(benchmark::State& state) {
    engine::Database db;
    engine::Query q(db);
    openHeldResult(db, q);
    for (auto _ : state) {
        q.first();
        for (int i = 1; i < q.rowCount(); ++i) q.next();
        benchmark::DoNotOptimize(q.currentRowId());
    }
}

void BM_DirectIndexToLast(benchmark::State& state) {
    Direct direct;
    const std::vector<CellRow> kept = readEveryRow(direct);
    for (auto _ : state) {
        const CellRow* at = &kept.front();
        at = &kept[kept.size() - 1];
        benchmark::DoNotOptimize(at);
    }
}

}  // namespace
}  // namespace bench

// The layer's store first: memory a run frees stays with the process, so a later
// run's peak only counts what goes beyond the earlier runs.
BENCHMARK(bench::BM_OnePassReadAll)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(bench::BM_DirectReadAll)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(bench::BM_DirectStepEach)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(bench::BM_OnePassReadEach)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(bench::BM_QueryMoveByToLast)->Unit(benchmark::kMicrosecond);
BENCHMARK(bench::BM_QueryStepsToLast)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(bench::BM_DirectIndexToLast)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    using namespace bench;
    benchmark::Initialize(&argc, argv);
    try {
        g_folder = benchFolder();
        engine::Database db;
        db.setDirectory(g_folder);
        db.open();
        g_punch = preparePunchTable(db, QStringLiteral("Punch"), QStringLiteral("1M"), 500, 1000);
        db.close();
        std::cout << "Punch: " << g_punch.rows << " rows in " << g_folder.toStdString() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "Set-up failed: " << e.what() << "\n";
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
