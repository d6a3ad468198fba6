// The records the browser test plays: web_browser_fixture HOME writes into HOME two calls of speech-like sound
// packed into the rings of channels 1 (raw PCM) and 2 (MPEG Layer-3), the day table 12.14.26.cds listing them
// and a Sorva_VX.CFQ naming both.

#include "../../pack/PackTestUtil.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"
#include "kernel/OleDate.h"
#include "signal/SyntheticSpeech.h"

#include <QDir>

#include <cstdio>

// Packs each call into its own ring and adds its record in the same pass, while gathering the
// configuration text, which is written last. Returns 2 for wrong usage and 1 when packing or the
// final write fails.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: web_browser_fixture HOME\n");
        return 2;
    }
    // Made absolute and given a closing slash, since paths are joined to it as plain text and some
    // go into the configuration, which may be read from another directory.
    const QString home = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    // Goes both to the packer and into the configuration as the ring size, and the two must agree.
    constexpr qint64 ringRecords = 2048;
    QDir().mkpath(home + QStringLiteral("db"));
    struct Call {
        int channel, method;
        QDateTime start;
        const char* telNo;
        const char* comment;
    };
    const Call calls[] = {{1, 0, QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)), "", "first call"},
                          {2, 4, QDateTime(QDate(2026, 12, 14), QTime(14, 30, 0)), "2345", ""}};
    TPVXDataSource ds;
    ds.SetDatabaseName(home + QStringLiteral("db/"));
    ds.SetTableName(QStringLiteral("12.14.26.cds"));
    RecordSchema::Define(ds.DefFields());
    ds.Open();
    TPVXTable t;
    t.SetDataSource(&ds);
    t.SetActive(true);
    // Three texts are kept because one pass over the calls fills two sections; they are joined at
    // the end.
    QByteArray cfg = "[<Sorvane>\\Cfg]\nnChnl=2\nDB_Dir=" + QFile::encodeName(home) + "db/\n";
    QByteArray paths = "[Cfg.smpCBPath]\n", sizes = "[Cfg.smpCBRecs]\n";
    for (const Call& c : calls) {
        // Two digits with a leading zero: channel 1 gives 01.pkc.
        const QString ring = home + QStringLiteral("%1.pkc").arg(c.channel, 2, 10, QLatin1Char('0'));
        const QByteArray samples = SyntheticSpeech::Make(8000 * 8, uint32_t(c.channel));
        const qint64 len = PackRecording(samples, home + QStringLiteral("call.raw"), ring, ringRecords, 0, c.method);
        if (len <= 0) {
            std::fprintf(stderr, "web_browser_fixture: packing channel %d failed\n", c.channel);
            return 1;
        }
        t.Append();
        t.SetFieldValue(QStringLiteral("Chanel"), int32_t(c.channel));
        t.SetFieldValue(QStringLiteral("StartTime"), ToOleDate(c.start));
        // Times are in days, so 8 seconds is 8.0 / 86400. It must match the 8000 * 8 samples made
        // above.
        t.SetFieldValue(QStringLiteral("LenTime"), 8.0 / 86400);
        // Each call is the first in its own ring, so both start at 0.
        t.SetFieldValue(QStringLiteral("StartPos"), int32_t(0));
        t.SetFieldValue(QStringLiteral("LenPos"), int32_t(len));
        t.SetFieldValue(QStringLiteral("TelNo"), QString::fromLatin1(c.telNo));
        t.SetFieldValue(QStringLiteral("Comment"), QString::fromLatin1(c.comment));
        t.Post();
        paths += QByteArray::number(c.channel) + '=' + QFile::encodeName(ring) + '\n';
        sizes += QByteArray::number(c.channel) + '=' + QByteArray::number(ringRecords) + '\n';
    }
    t.SetActive(false);
    ds.Flush();
    ds.Close();
    // The unpacked samples were only input for the packer, and both calls used the same file.
    QFile::remove(home + QStringLiteral("call.raw"));
    return WriteAll(home + QStringLiteral("Sorva_VX.CFQ"), cfg + paths + sizes) ? 0 : 1;
}
