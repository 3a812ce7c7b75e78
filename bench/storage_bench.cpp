// Our storage layer beside the same statements on the plain sqlite3 C API, in the same process,
// each on a fresh notes database of its own with the application's settings. Each operation is
// one write transaction, as the models run it.
#include "PanelWithLamels.h"
#include "RunBenchmarks.h"
#include "storage/AppDatabase.h"
#include "storage/Lamel.h"
#include "storage/Panel.h"
#include "storage/StoredDate.h"
#include "storage/StoredRecord.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void check(int result, sqlite3 *database, int expected = SQLITE_OK)
{
    if (result != expected)
        throw std::runtime_error(sqlite3_errmsg(database));
}

// The same schema, created by AppDatabase and then used through sqlite3 alone, with the same
// connection settings as our writer.
class RawDatabase
{
public:
    RawDatabase()
    {
        {
            AppDatabase create(m_directory.path());
        }
        const QByteArray path = AppDatabase::databaseFilePath(m_directory.path()).toUtf8();
        check(sqlite3_open_v2(path.constData(), &m_database,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr),
              m_database);
        check(sqlite3_exec(m_database,
                           "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL;"
                           " PRAGMA synchronous = NORMAL; PRAGMA secure_delete = FAST;"
                           " PRAGMA temp_store = MEMORY;"
                           " INSERT INTO panel (title, created)"
                           " VALUES ('Untitiled', '2025-03-05 14:07:09.042')",
                           nullptr, nullptr, nullptr),
              m_database);
        panelId = sqlite3_last_insert_rowid(m_database);
        m_begin = prepare("BEGIN IMMEDIATE TRANSACTION");
        m_commit = prepare("COMMIT TRANSACTION");
    }
    ~RawDatabase()
    {
        for (sqlite3_stmt *statement : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close(m_database);
    }
    RawDatabase(const RawDatabase &) = delete;
    RawDatabase &operator=(const RawDatabase &) = delete;

    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *statement = nullptr;
        check(
            sqlite3_prepare_v3(m_database, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr),
            m_database);
        m_statements.push_back(statement);
        return statement;
    }

    void step(sqlite3_stmt *statement)
    {
        check(sqlite3_step(statement), m_database, SQLITE_DONE);
        sqlite3_reset(statement);
    }

    template<typename Body> void write(Body body)
    {
        step(m_begin);
        body();
        step(m_commit);
    }

    sqlite3 *handle() const { return m_database; }

    void fillPanel(int lamelCount)
    {
        sqlite3_stmt *insert = prepare(insertSQL);
        write([&] {
            for (int index = 0; index < lamelCount; ++index) {
                const QByteArray text = sampleText(index).toUtf8();
                bindLamel(insert, text, sampleWidth(index), "2025-03-05 14:07:09.042", 0xFFFFFF);
                step(insert);
            }
        });
    }

    void bindLamel(sqlite3_stmt *statement, const QByteArray &text, double width,
                   const char *created, std::int64_t background)
    {
        sqlite3_bind_null(statement, 1);
        sqlite3_bind_int64(statement, 2, panelId);
        sqlite3_bind_text(statement, 3, text.constData(), int(text.size()), SQLITE_STATIC);
        sqlite3_bind_double(statement, 4, width);
        sqlite3_bind_text(statement, 5, created, -1, SQLITE_STATIC);
        sqlite3_bind_int64(statement, 6, background);
    }

    static constexpr const char *insertSQL = "INSERT INTO lamel (id, panelId, text, width, "
                                             "created, background) VALUES (?, ?, ?, ?, ?, ?)";

    std::int64_t panelId = 0;

private:
    QTemporaryDir m_directory;
    sqlite3 *m_database = nullptr;
    sqlite3_stmt *m_begin = nullptr;
    sqlite3_stmt *m_commit = nullptr;
    std::vector<sqlite3_stmt *> m_statements;
};

// What a raw reader keeps of one row.
struct PlainLamel
{
    std::int64_t id;
    std::int64_t panelId;
    std::string text;
    double width;
    std::int64_t background;
    std::string created;
};

void LamelRewrite_Layer(benchmark::State &state)
{
    const PanelWithLamels layer(0);
    Lamel lamel(*layer.panel().id);
    layer.handle().write([&](DatabaseConnection &connection) { insertRecord(connection, lamel); });
    const QString texts[2] = {sampleText(1), sampleText(2)};
    int round = 0;
    for (auto _ : state) {
        lamel.text = texts[++round % 2];
        layer.handle().write(
            [&](DatabaseConnection &connection) { rewriteRecordRow(connection, lamel); });
    }
}

void LamelRewrite_Raw(benchmark::State &state)
{
    RawDatabase raw;
    sqlite3_stmt *insert = raw.prepare(RawDatabase::insertSQL);
    raw.bindLamel(insert, QByteArray(), 300.0, "2025-03-05 14:07:09.042", 0xFFFFFF);
    raw.step(insert);
    const std::int64_t id = sqlite3_last_insert_rowid(raw.handle());
    sqlite3_stmt *update = raw.prepare("UPDATE lamel SET panelId = ?, text = ?, width = ?,"
                                       " created = ?, background = ? WHERE id = ?");
    const QByteArray texts[2] = {sampleText(1).toUtf8(), sampleText(2).toUtf8()};
    int round = 0;
    for (auto _ : state) {
        const QByteArray &text = texts[++round % 2];
        raw.write([&] {
            sqlite3_bind_int64(update, 1, raw.panelId);
            sqlite3_bind_text(update, 2, text.constData(), int(text.size()), SQLITE_STATIC);
            sqlite3_bind_double(update, 3, 300.0);
            sqlite3_bind_text(update, 4, "2025-03-05 14:07:09.042", -1, SQLITE_STATIC);
            sqlite3_bind_int64(update, 5, 0xFFFFFF);
            sqlite3_bind_int64(update, 6, id);
            raw.step(update);
            if (sqlite3_changes(raw.handle()) != 1)
                throw std::runtime_error("lamel row missing");
        });
    }
}

void LamelInsert_Layer(benchmark::State &state)
{
    const PanelWithLamels layer(0);
    const QString text = sampleText(0);
    for (auto _ : state) {
        Lamel lamel(*layer.panel().id);
        lamel.text = text;
        layer.handle().write(
            [&](DatabaseConnection &connection) { insertRecord(connection, lamel); });
        benchmark::DoNotOptimize(lamel.id);
    }
}

void LamelInsert_Raw(benchmark::State &state)
{
    RawDatabase raw;
    sqlite3_stmt *insert = raw.prepare(RawDatabase::insertSQL);
    const QByteArray text = sampleText(0).toUtf8();
    for (auto _ : state) {
        std::int64_t id = 0;
        raw.write([&] {
            raw.bindLamel(insert, text, 300.0, "2025-03-05 14:07:09.042", 0xFFFFFF);
            raw.step(insert);
            id = sqlite3_last_insert_rowid(raw.handle());
        });
        benchmark::DoNotOptimize(id);
    }
}

void FetchPanelLamels_Layer(benchmark::State &state)
{
    const int lamelCount = int(state.range(0));
    const PanelWithLamels layer(lamelCount);
    const qint64 panelId = *layer.panel().id;
    for (auto _ : state) {
        const QList<Lamel> lamels = layer.handle().write([&](DatabaseConnection &connection) {
            return Panel::lamels().fetchAll(connection, panelId);
        });
        if (lamels.size() != lamelCount)
            throw std::runtime_error("wrong lamel count");
        benchmark::DoNotOptimize(lamels.constData());
    }
    state.SetItemsProcessed(state.iterations() * lamelCount);
}

void FetchPanelLamels_Raw(benchmark::State &state)
{
    const int lamelCount = int(state.range(0));
    RawDatabase raw;
    raw.fillPanel(lamelCount);
    sqlite3_stmt *select = raw.prepare("SELECT * FROM lamel WHERE panelId = ?");
    for (auto _ : state) {
        std::vector<PlainLamel> lamels;
        raw.write([&] {
            sqlite3_bind_int64(select, 1, raw.panelId);
            while (sqlite3_step(select) == SQLITE_ROW) {
                PlainLamel lamel;
                lamel.id = sqlite3_column_int64(select, 0);
                lamel.text.assign(reinterpret_cast<const char *>(sqlite3_column_text(select, 1)),
                                  size_t(sqlite3_column_bytes(select, 1)));
                lamel.width = sqlite3_column_double(select, 2);
                lamel.background = sqlite3_column_int64(select, 3);
                lamel.created.assign(reinterpret_cast<const char *>(sqlite3_column_text(select, 4)),
                                     size_t(sqlite3_column_bytes(select, 4)));
                lamel.panelId = sqlite3_column_int64(select, 5);
                lamels.push_back(std::move(lamel));
            }
            sqlite3_reset(select);
        });
        if (lamels.size() != size_t(lamelCount))
            throw std::runtime_error("wrong lamel count");
        benchmark::DoNotOptimize(lamels.data());
    }
    state.SetItemsProcessed(state.iterations() * lamelCount);
}

// The same statement on sqlite3, read into the same records as the layer makes: the text as
// QString, the moment as QDateTime through the same stored-date parser. With checkKinds, each
// value's kind is looked at too, as the layer must so that a value it cannot read leaves its
// default. Only the work that a layer adds on top of that is left out.
void fetchIntoLamels(benchmark::State &state, bool checkKinds)
{
    const int lamelCount = int(state.range(0));
    RawDatabase raw;
    raw.fillPanel(lamelCount);
    sqlite3_stmt *select = raw.prepare("SELECT * FROM lamel WHERE panelId = ?");
    const auto text = [select](int column) {
        return QUtf8StringView(reinterpret_cast<const char *>(sqlite3_column_text(select, column)),
                               sqlite3_column_bytes(select, column));
    };
    const auto holds = [select, checkKinds](int column, int kind, int otherKind = -1) {
        if (!checkKinds)
            return true;
        const int stored = sqlite3_column_type(select, column);
        return stored == kind || stored == otherKind;
    };
    const Lamel blank(0);
    for (auto _ : state) {
        QList<Lamel> lamels;
        raw.write([&] {
            sqlite3_bind_int64(select, 1, raw.panelId);
            while (sqlite3_step(select) == SQLITE_ROW) {
                Lamel lamel = blank;
                if (holds(0, SQLITE_INTEGER))
                    lamel.id = sqlite3_column_int64(select, 0);
                if (holds(1, SQLITE_TEXT))
                    lamel.text = text(1).toString();
                if (holds(2, SQLITE_FLOAT, SQLITE_INTEGER))
                    lamel.width = sqlite3_column_double(select, 2);
                if (holds(3, SQLITE_INTEGER) && sqlite3_column_int64(select, 3) >= 0)
                    lamel.background = quint64(sqlite3_column_int64(select, 3));
                if (holds(4, SQLITE_TEXT)) {
                    if (const std::optional<QDateTime> created = StoredDate::parse(text(4)))
                        lamel.created = *created;
                }
                if (holds(5, SQLITE_INTEGER))
                    lamel.panelId = sqlite3_column_int64(select, 5);
                lamels.append(std::move(lamel));
            }
            sqlite3_reset(select);
        });
        if (lamels.size() != lamelCount)
            throw std::runtime_error("wrong lamel count");
        benchmark::DoNotOptimize(lamels.constData());
    }
    state.SetItemsProcessed(state.iterations() * lamelCount);
}

void FetchPanelLamels_RawIntoLamels(benchmark::State &state)
{
    fetchIntoLamels(state, false);
}

void FetchPanelLamels_RawIntoLamelsChecked(benchmark::State &state)
{
    fetchIntoLamels(state, true);
}

// Bytes this process has handed to write calls so far, to any file: what strace would count.
qint64 bytesWrittenByThisProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read /proc/self/io");
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    throw std::runtime_error("no wchar in /proc/self/io");
}

// Saves of a 1 MB lamel, each a few characters longer or shorter than the one before, as
// typing pauses make them. Counts everything written for them: the log, any temporary file,
// and the checkpoint that folds the log into the notes file, run once more at the end.
void LargeLamelSave(benchmark::State &state)
{
    const PanelWithLamels layer(0);
    const QString largeText = sampleText(0).repeated(1000 * 1000 / sampleText(0).size());
    Lamel lamel(*layer.panel().id);
    lamel.text = largeText;
    layer.handle().write([&](DatabaseConnection &connection) { insertRecord(connection, lamel); });
    layer.database().checkpoint();
    const QString texts[2] = {largeText + QStringLiteral("typed"), largeText};
    int round = 0;
    const qint64 writtenBefore = bytesWrittenByThisProcess();
    for (auto _ : state) {
        lamel.text = texts[++round % 2];
        layer.handle().write(
            [&](DatabaseConnection &connection) { rewriteRecordRow(connection, lamel); });
    }
    layer.database().checkpoint();
    const double perSave =
        double(bytesWrittenByThisProcess() - writtenBefore) / double(state.iterations());
    state.counters["bytes_per_save"] = perSave;
    state.counters["per_text_byte"] = perSave / double(largeText.toUtf8().size());
}

// A closed notes file of about megabytes MB: one panel whose lamels hold a kilobyte of text each.
class NotesFileOfSize
{
public:
    explicit NotesFileOfSize(int megabytes)
    {
        AppDatabase database(m_directory.path());
        database.dbWriter.write([&](DatabaseConnection &connection) {
            Panel panel;
            insertRecord(connection, panel);
            const QString text = sampleText(0).repeated(12);
            for (int index = 0; index < megabytes * 1000; ++index) {
                Lamel lamel(*panel.id);
                lamel.text = text;
                insertRecord(connection, lamel);
            }
        });
    }
    Q_DISABLE_COPY_MOVE(NotesFileOfSize)

    QString directory() const { return m_directory.path(); }

private:
    QTemporaryDir m_directory;
};

// A start's whole work on the file: the check before anything is written (with SQLite's quick
// check), the open in write-ahead-log mode and the migrations, and the close.
void OpenNotesFile(benchmark::State &state)
{
    const NotesFileOfSize notes(int(state.range(0)));
    for (auto _ : state) {
        AppDatabase database(notes.directory());
        benchmark::DoNotOptimize(&database);
    }
}

// The quick check alone, on a file already in the page cache.
void QuickCheckNotesFile(benchmark::State &state)
{
    const NotesFileOfSize notes(int(state.range(0)));
    sqlite3 *database = nullptr;
    const QByteArray path = AppDatabase::databaseFilePath(notes.directory()).toUtf8();
    check(sqlite3_open_v2(path.constData(), &database, SQLITE_OPEN_READONLY, nullptr), database);
    for (auto _ : state) {
        const auto expectOk = [](void *, int, char **values, char **) {
            return std::strcmp(values[0], "ok") == 0 ? 0 : 1;
        };
        check(sqlite3_exec(database, "PRAGMA quick_check", expectOk, nullptr, nullptr), database);
    }
    sqlite3_close(database);
}

} // namespace

BENCHMARK(OpenNotesFile)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(QuickCheckNotesFile)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(LargeLamelSave)->Unit(benchmark::kMillisecond);
BENCHMARK(LamelRewrite_Layer);
BENCHMARK(LamelRewrite_Raw);
BENCHMARK(LamelInsert_Layer);
BENCHMARK(LamelInsert_Raw);
// A panel of ten lamels and one of a thousand.
BENCHMARK(FetchPanelLamels_Layer)->Arg(10)->Arg(1000);
BENCHMARK(FetchPanelLamels_Raw)->Arg(10)->Arg(1000);
BENCHMARK(FetchPanelLamels_RawIntoLamels)->Arg(10)->Arg(1000);
BENCHMARK(FetchPanelLamels_RawIntoLamelsChecked)->Arg(10)->Arg(1000);

int main(int argc, char **argv)
{
    // Freed memory stays with the process from one iteration to the next, so that a benchmark
    // times its own work rather than the kernel handing out fresh pages again, whose cost
    // follows the load of the machine.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    return runBenchmarks(argc, argv);
}
