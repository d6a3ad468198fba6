// Tables on odd paths, on a full volume, and shared with another writer.

#include "DbTestSupport.h"
#include "db/DbErrors.h"
#include "support/FullVolume.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <atomic>
#include <chrono>
#include <climits>
#include <sys/stat.h>
#include <thread>

namespace {

QString openError(TPVXDataSource& ds)
{
    try {
        ds.Open();
    } catch (const EDbError& e) {
        return e.Message();
    }
    ds.Close();
    return {};
}

} // namespace

// A FIFO, a directory or a device where the table or its map should be is refused at once, with the path and
// what stands there, whether the table is opened for reading or for writing.
TEST_F(DbTest, OddFilesAtTheTablePathsAreRefused)
{
    struct Case {
        const char* name;
        const char* file; // which of the two files is odd
        const char* kind;
    };
    const Case cases[] = {
        {"fifo.cds", "fifo.cds", "a FIFO"},
        {"dir.cds", "dir.cds", "a directory"},
        {"dev.cds", "dev.cds", "a device"},
        {"map.cds", "map.dnx", "a FIFO"},
    };
    for (const Case& c : cases) {
        for (const bool readOnly : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (readOnly ? " read" : " write"));
            const QString odd = dir + QLatin1String(c.file);
            if (!QFileInfo::exists(odd) && !QFileInfo(odd).isSymLink()) {
                if (QLatin1String(c.file) == QLatin1String("map.dnx")) {
                    auto good = source(QStringLiteral("map.cds"));
                    good->Open();
                    good->Close();
                    ASSERT_TRUE(QFile::remove(odd));
                }
                if (QLatin1String(c.kind) == QLatin1String("a FIFO"))
                    ASSERT_EQ(::mkfifo(QFile::encodeName(odd).constData(), 0600), 0);
                else if (QLatin1String(c.kind) == QLatin1String("a directory"))
                    ASSERT_TRUE(QDir().mkpath(odd));
                else
                    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), odd));
            }
            auto ds = source(QLatin1String(c.name));
            ds->SetReadOnly(readOnly);
            const QString error = openError(*ds);
            // The device is reached through a link, and a writer refuses the link itself.
            const bool link = QFileInfo(odd).isSymLink() && !readOnly;
            const QString kind = link ? QStringLiteral("a symbolic link") : QLatin1String(c.kind);
            EXPECT_TRUE(error.contains(QStringLiteral("'%1' is not a regular file (it is %2)").arg(odd, kind)))
                << error.toStdString();
            EXPECT_FALSE(ds->Active());
        }
    }
}

// A full volume: a create fails and leaves nothing; a delete fails and leaves the table and its map as they
// were, so the table opens with every record.
TEST_F(DbTest, FullVolumeFailuresLeaveEveryFileAsItWas)
{
    TFullVolume volume(512 * 1024);
    ASSERT_TRUE(volume.Valid());
    dir = volume.Path();
    auto ds = source();
    ds->Open();
    for (int i = 0; i < 40; ++i)
        ds->AppendBlank();
    ds->Close();
    const QByteArray table = readAll(dir + QStringLiteral("t.cds"));
    const QByteArray map = readAll(dir + QStringLiteral("t.dnx"));

    ds->Open();
    volume.Fill();
    EXPECT_THROW(ds->DeleteRecords({5, 6, 30}), EDataWriteError);
    auto fresh = source(QStringLiteral("new.cds"));
    const QString createError = openError(*fresh);
    volume.Release();
    ds->Close();

    EXPECT_FALSE(createError.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("new.cds")));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("new.dnx")));
    EXPECT_EQ(readAll(dir + QStringLiteral("t.cds")), table);
    EXPECT_EQ(readAll(dir + QStringLiteral("t.dnx")), map);
    ds->Open();
    EXPECT_EQ(ds->RecordMap().Count(), 40);
    EXPECT_FALSE(ds->IsDeleted(5));
    ds->Close();
    const QStringList left = QDir(dir).entryList({QStringLiteral("*.tmp*")}, QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

// A second writer waits for the first one's lock a bounded time: it writes when the first one closes in that
// time, and falls back to reading when it does not.
TEST_F(DbTest, SecondWriterWaitsForTheLockABoundedTime)
{
    auto first = source();
    first->Open();
    first->AppendBlank();
    first->Flush();
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        first->Close();
    });
    auto second = source();
    second->SetLockWait(10000);
    second->Open();
    closer.join();
    EXPECT_FALSE(second->ReadOnly());
    EXPECT_EQ(second->RecordCount(), 1u);

    auto third = source();
    third->SetLockWait(200);
    third->Open();
    EXPECT_TRUE(third->ReadOnlyFallback());
    third->Close();
    second->Close();
}

// A reader opening while another writer appends and deletes without a pause sees the table of one moment:
// every opening succeeds (none fails because the map, the header and the size it read were of different moments)
// and no later opening sees fewer records. The reader waits for nothing: the writer never gives it a quiet moment.
TEST_F(DbTest, ReadersSeeAConsistentTableWhileAnotherWriterChangesIt)
{
    {
        auto ds = source();
        ds->Open();
        ds->Close();
    }
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    QString writerError;
    std::thread writer([&] {
        try {
            auto w = source();
            w->Open();
            for (int i = 0; !stop; ++i) {
                w->AppendBlank();
                w->Flush();
                if (i % 7 == 6)
                    w->DeleteRecords({int64_t(w->RecordCount()) - 2});
                rounds = i + 1;
            }
            w->Close();
        } catch (const EDbError& e) {
            writerError = e.Message();
        }
        rounds = INT_MAX; // done, one way or the other
    });
    // Whatever fails below, the writer is stopped and joined before the test ends.
    auto joinWriter = qScopeGuard([&] {
        stop = true;
        writer.join();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (rounds < 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_GE(rounds, 20) << "the writer never got going";
    QStringList failures;
    uint32_t lastCount = 0;
    for (int i = 0; i < 150; ++i) {
        auto r = source();
        r->SetReadOnly(true);
        try {
            r->Open();
            if (r->RecordCount() < lastCount)
                failures
                    << QStringLiteral("opening %1 saw %2 records after %3").arg(i).arg(r->RecordCount()).arg(lastCount);
            lastCount = r->RecordCount();
            r->Close();
        } catch (const EDbError& e) {
            failures << QStringLiteral("opening %1: %2").arg(i).arg(e.Message());
        }
    }
    joinWriter.dismiss();
    stop = true;
    writer.join();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(writerError.isEmpty()) << writerError.toStdString();
}
