// A channel's packed cache reserved at its full size and deleted: exact sizes and claimed space, the old cache
// and the rows kept whole when the drive check or the allocation fails (a full disk through the allocation
// seam and through a real file-size limit), and the buffer initialisation's sequence around it (channel
// stopped and put back, workers stopped and restarted, rows removed only after the new cache is in place).

#include "support/FullVolume.h"
#include "capture/ChannelCache.h"
#include "capture/Tfrm_SvBuf.h"
#include "config/Cfg.h"
#include "kernel/Journal.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint64 claimedBytes(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
}

// The files of a folder (a temporary left behind would show here).
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

class ChannelCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        folder_ = tmp_.path() + QStringLiteral("/buf/");
        file_ = folder_ + QStringLiteral("03.pkc");
    }
    // A job whose row removal is counted and sees the cache as it is at that moment.
    TCacheJob job(qint64 size)
    {
        TCacheJob j;
        j.channel = 3;
        j.file = file_;
        j.size = size;
        j.deleteRows = [this](int ch, QStringList*) {
            rowCalls_.push_back(ch);
            sizeAtRows_ = QFileInfo(file_).exists() ? QFileInfo(file_).size() : -1;
            return 7;
        };
        return j;
    }
    void writeOldCache()
    {
        QDir().mkpath(folder_);
        QFile f(file_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(oldBytes_);
    }

    QTemporaryDir tmp_;
    QString folder_, file_;
    std::vector<int> rowCalls_;
    qint64 sizeAtRows_ = -2;
    const QByteArray oldBytes_ = QByteArray(5000, 'o');
};

// Sizes and strides: 10240 records are 159 strides of 65565 bytes and 60925 more; a size that is a whole number of
// strides ends on a stride; every byte is claimed on the disk (no sparse file).
TEST_F(ChannelCache, ReserveMakesTheExactSizeInStridesAndClaimsIt)
{
    struct Case {
        qint32 records;
        qint64 steps;
        qint64 lastStep;
    };
    const Case cases[] = {
        {10240, 160, 60925},
        {65565, 1024, CacheStride}, // 65565 x 1024 bytes: 1024 whole strides
        {1, 1, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        qint64 steps = 0, last = 0, progressed = 0;
        TCacheJob j = job(CacheBytes(c.records));
        j.allocate = [&](int fd, qint64 offset, qint64 length) {
            ++steps;
            last = length;
            return AllocateOnDisk(fd, offset, length);
        };
        j.progress = [&](qint64 done, qint64 whole) {
            EXPECT_EQ(whole, CacheBytes(c.records));
            progressed = done;
        };
        const TCacheOutcome out = ReserveChannelCache(j);
        ASSERT_TRUE(out.ok) << out.message.toStdString();
        EXPECT_EQ(QFileInfo(file_).size(), qint64(c.records) * 1024);
        EXPECT_GE(claimedBytes(file_), qint64(c.records) * 1024);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(last, c.lastStep);
        EXPECT_EQ(progressed, CacheBytes(c.records));
        EXPECT_EQ(out.rowsDeleted, 7);
        EXPECT_EQ(filesIn(folder_), QStringList{QStringLiteral("03.pkc")});
    }
}

// The old cache is replaced only when the new one is whole; the rows go after that, never before.
TEST_F(ChannelCache, ReserveReplacesTheOldCacheThenRemovesTheRows)
{
    writeOldCache();
    const TCacheOutcome out = ReserveChannelCache(job(100 * 1024));
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    EXPECT_EQ(rowCalls_, std::vector<int>{3});
    EXPECT_EQ(sizeAtRows_, 100 * 1024);
    EXPECT_EQ(readAll(file_), QByteArray(100 * 1024, '\0'));
}

// A drive check that fails, a disk that fills in the middle (the allocation seam) and a real file-size limit:
// the message names the cause, the old cache is byte for byte what it was, no temporary stays and no row goes.
TEST_F(ChannelCache, AFailedReserveChangesNothing)
{
    writeOldCache();
    {
        TCacheJob j = job(1 << 20);
        j.checkDisk = [](const QString&, double requiredMB, QString* message) {
            EXPECT_NEAR(requiredMB, 3.0, 1e-9); // 1 MB and 2 MB to spare
            *message = QStringLiteral("Insufficient space on disk \"/x/\" - 2.5 MB!!!");
            return false;
        };
        const TCacheOutcome out = ReserveChannelCache(j);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.message, QStringLiteral("Insufficient space on disk \"/x/\" - 2.5 MB!!!"));
    }
    {
        TCacheJob j = job(1 << 20);
        int calls = 0;
        j.allocate = [&calls](int fd, qint64 offset, qint64 length) {
            return ++calls > 3 ? ENOSPC : AllocateOnDisk(fd, offset, length);
        };
        const TCacheOutcome out = ReserveChannelCache(j);
        EXPECT_FALSE(out.ok);
        EXPECT_TRUE(out.message.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << out.message.toStdString();
        EXPECT_TRUE(out.message.contains(file_)) << out.message.toStdString();
    }
    EXPECT_EQ(readAll(file_), oldBytes_);
    EXPECT_EQ(filesIn(folder_), QStringList{QStringLiteral("03.pkc")});
    EXPECT_TRUE(rowCalls_.empty());
}

TEST_F(ChannelCache, AFullVolumeIsReportedAndKeepsTheOldCache)
{
    TFullVolume volume(1 << 20);
    ASSERT_TRUE(volume.Valid());
    folder_ = volume.Path();
    file_ = folder_ + QStringLiteral("03.pkc");
    writeOldCache();
    volume.Fill();
    const TCacheOutcome out = ReserveChannelCache(job(4 << 20));
    volume.Release();
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.message.startsWith(QStringLiteral("Cannot reserve the buffer file"))) << out.message.toStdString();
    EXPECT_EQ(readAll(file_), oldBytes_);
    EXPECT_EQ(filesIn(folder_), QStringList{QStringLiteral("03.pkc")});
    EXPECT_TRUE(rowCalls_.empty());
}

TEST_F(ChannelCache, DeleteRemovesRowsAndFileAndRefusesWhatIsNoFile)
{
    writeOldCache();
    TCacheOutcome out = DeleteChannelCacheFile(job(0));
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file_));
    EXPECT_EQ(rowCalls_, std::vector<int>{3});

    // No cache is no error: the rows still go.
    out = DeleteChannelCacheFile(job(0));
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(rowCalls_.size(), 2u);

    // A folder where the cache should be is refused before anything is touched.
    ASSERT_TRUE(QDir().mkpath(file_));
    out = DeleteChannelCacheFile(job(0));
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.message.contains(QStringLiteral("directory"))) << out.message.toStdString();
    EXPECT_TRUE(QFileInfo(file_).isDir());
    EXPECT_EQ(rowCalls_.size(), 2u);
}

// The window's core: the channel is stopped and put back in its mode, the workers stop first and start last,
// the status line and the journal tell what runs; client mode changes nothing.
class BufferInit : public ChannelCache {
protected:
    void SetUp() override
    {
        ChannelCache::SetUp();
        CfgDefaults();
        EditRunFolders([&](TRunFolders& f) { f.rings[3] = file_; });
        EditRunFolders([&](TRunFolders& f) { f.ringRecords[3] = 64; });
        buf_.PauseMs = 0;
        buf_.ChannelMode = [this](int ch) {
            log_ << QStringLiteral("mode?%1").arg(ch);
            return TRecMode::Manual;
        };
        buf_.SetChannelMode = [this](int ch, TRecMode mode) {
            log_ << QStringLiteral("mode %1=%2").arg(ch).arg(int(mode));
        };
        buf_.StopWorkers = [this] { log_ << QStringLiteral("stop"); };
        buf_.StartWorkers = [this] { log_ << QStringLiteral("start"); };
        buf_.ShowStatus = [this](const QString& text) { log_ << text; };
        buf_.DeleteRows = [this](int ch, QStringList*) {
            log_ << QStringLiteral("rows %1 (cache %2)").arg(ch).arg(QFileInfo(file_).size());
            return 1;
        };
        QObject::connect(&buf_, &Tfrm_SvBuf::Shown, [this](const QString& caption) { log_ << caption; });
        QObject::connect(&buf_, &Tfrm_SvBuf::Finished, [this] { log_ << QStringLiteral("finished"); });
        QObject::connect(&buf_, &Tfrm_SvBuf::Hidden, [this] { log_ << QStringLiteral("hidden"); });
        QObject::connect(&buf_, &Tfrm_SvBuf::Failed,
                         [this](const QString& m) { log_ << QStringLiteral("failed: ") + m; });
    }
    static QString journalToday() { return QString::fromUtf8(readAll(DayJournalFileName(QDate::currentDate()))); }

    Tfrm_SvBuf buf_;
    QStringList log_;
};

TEST_F(BufferInit, ReserveAndDeleteRunInTheirOrder)
{
    ASSERT_TRUE(buf_.InitChannelCache(3));
    EXPECT_EQ(log_,
              (QStringList{QStringLiteral("mode?3"), QStringLiteral("mode 3=0"),
                           QStringLiteral("Sorvane-VX - Buffers initialization"), QStringLiteral("stop"),
                           QStringLiteral("Creating buffers"), QStringLiteral("rows 3 (cache 65536)"),
                           QStringLiteral("finished"), QStringLiteral("start"), QStringLiteral("hidden"),
                           QStringLiteral("mode 3=2"),
                           QStringLiteral("Buffer of channel 3 created at its full size: 0.1 MB")}));
    EXPECT_EQ(QFileInfo(file_).size(), 64 * 1024);
    EXPECT_TRUE(journalToday().contains(QStringLiteral(" : Buffers initialization Channel-3")));

    log_.clear();
    ASSERT_TRUE(buf_.DeleteChannelCache(3));
    EXPECT_EQ(
        log_,
        (QStringList{QStringLiteral("mode?3"), QStringLiteral("mode 3=0"), QStringLiteral("stop"),
                     QStringLiteral("Delete buffers"), QStringLiteral("rows 3 (cache 65536)"), QStringLiteral("start"),
                     QStringLiteral("mode 3=2"), QStringLiteral("Buffer of channel 3 deleted; calls removed: 1")}));
    EXPECT_FALSE(QFileInfo::exists(file_));
    EXPECT_TRUE(journalToday().contains(QStringLiteral(" : Delete buffers Channel-3")));
}

TEST_F(BufferInit, AFullDiskIsReportedAndTheChannelComesBack)
{
    writeOldCache();
    buf_.Allocate = [](int, qint64, qint64) { return ENOSPC; };
    EXPECT_FALSE(buf_.InitChannelCache(3));
    ASSERT_FALSE(log_.isEmpty());
    EXPECT_TRUE(log_.last().startsWith(QStringLiteral("failed: Cannot reserve the buffer file")))
        << log_.join('|').toStdString();
    EXPECT_TRUE(log_.contains(QStringLiteral("mode 3=2")));
    EXPECT_TRUE(log_.contains(QStringLiteral("start")));
    EXPECT_FALSE(log_.join('|').contains(QStringLiteral("rows")));
    EXPECT_EQ(readAll(file_), oldBytes_);
    EXPECT_TRUE(journalToday().contains(QStringLiteral(" : Buffers initialization - Cannot reserve the buffer file")));
}

TEST_F(BufferInit, ClientModeAndBadChannelsAreRefused)
{
    writeOldCache();
    buf_.ClientMode = [] { return true; };
    EXPECT_FALSE(buf_.InitChannelCache(3));
    EXPECT_FALSE(buf_.DeleteChannelCache(3));
    buf_.ClientMode = nullptr;
    EXPECT_FALSE(buf_.InitChannelCache(0));
    EXPECT_FALSE(buf_.DeleteChannelCache(17));
    for (const QString& line : log_)
        EXPECT_TRUE(line.startsWith(QStringLiteral("failed: "))) << line.toStdString();
    EXPECT_EQ(readAll(file_), oldBytes_);
}

} // namespace
