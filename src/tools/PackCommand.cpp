// sorvactl pack / unpack: a WAV file packed into "S7w0" blocks with one of the six pack methods, and a packed
// recording (plain ".s7w", archive ".smp" or packed ring ".pkc") unpacked into an 8-bit mono WAV file.

#include "pack/RecordExport.h"
#include "pack/WavFilePack.h"
#include "platform/files/SafeFile.h"
#include "tools/ToolCommand.h"

#include <QFileInfo>

namespace {

// Two operands (IN OUT) and the known valued options; on anything else the usage or the error goes to stderr
// and the result is false. The operands end up in args[0] and args[1] of the caller's copy.
bool parseCommandLine(QStringList& args, const QString& usage, const QStringList& known,
                      QMap<QString, QString>& options)
{
    ToolArgs parsed;
    try {
        // Caught here, unlike in commands that let ToolUsageError pass, so that pack and unpack
        // report wrong usage through their own return value.
        parsed = ParseToolArgs(args, known);
    } catch (const ToolUsageError& e) {
        ToolError(e.text);
        return false;
    }
    if (parsed.operands.size() != 2) {
        ToolError(usage);
        return false;
    }
    // Both outputs are written only after all checks have passed; on false the caller's args and
    // options are unchanged.
    options = parsed.values;
    args = parsed.operands;
    return true;
}

// Reads a whole number within lo..hi, both included. On text that is no number, overflows or lies
// outside the range, *value is left as it was, so a default set by the caller survives.
bool toInt(const QString& text, qint64 lo, qint64 hi, qint64* value)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < lo || v > hi)
        return false;
    *value = v;
    return true;
}

int runPack(QStringList args)
{
    QMap<QString, QString> opt;
    if (!parseCommandLine(args, QStringLiteral("usage: sorvactl pack IN.wav OUT.s7w --method 0..5 [--quality Q]"),
                          {QStringLiteral("--method"), QStringLiteral("--quality")}, opt))
        return ToolBadUsage;
    qint64 method = -1;
    qint64 quality = 90;
    if (!opt.contains(QStringLiteral("--method")) || !toInt(opt.value(QStringLiteral("--method")), 0, 5, &method)) {
        ToolError(QStringLiteral("--method must be 0 (PCM), 1 (SMP), 2 (ADPCM), 3 (GSM 6.10), 4 or 5 (MPEG Layer-3)"));
        return ToolBadUsage;
    }
    if (opt.contains(QStringLiteral("--quality")) && !toInt(opt.value(QStringLiteral("--quality")), 0, 100, &quality)) {
        ToolError(QStringLiteral("--quality must be 0..100"));
        return ToolBadUsage;
    }
    const QString in = args[0];
    const QString out = args[1];
    const TWavFilePackResult r =
        PackWavFile(in, out, int(method), int(quality), 32, [](qint64 block, const QString& why) {
            ToolError(QStringLiteral("warning: block %1 stored as raw samples: %2").arg(block).arg(why));
        });
    if (!r.ok) {
        ToolError(r.error);
        return ToolBadData;
    }
    const qint64 packed = QFileInfo(out).size();
    ToolOut(QStringLiteral("%1: %2 samples in %3 blocks, %4 bytes (%5 bytes per second)%6\n")
                .arg(out)
                .arg(r.samples)
                .arg(r.blocks)
                .arg(packed)
                .arg(double(packed) * 8000.0 / double(r.samples), 0, 'f', 1)
                .arg(r.rawBlocks ? QStringLiteral(", %1 raw").arg(r.rawBlocks) : QString()));
    return ToolOk;
}

// Works out from the file's suffix and the options how UnpackToWav has to read the input: records
// says whether it is a ring and how long, pos where the recording starts.
int runUnpack(QStringList args)
{
    QMap<QString, QString> opt;
    if (!parseCommandLine(args, QStringLiteral("usage: sorvactl unpack IN OUT.wav [--ring-records N] [--pos BYTES]"),
                          {QStringLiteral("--ring-records"), QStringLiteral("--pos")}, opt))
        return ToolBadUsage;
    const QString in = args[0];
    const QString out = args[1];
    const QFileInfo info(in);
    // This fails for a missing path as well as for something that is not a regular file;
    // OddFileText supplies the text for the latter, and an empty answer is reported as "does not
    // exist".
    if (!info.isFile()) {
        const QString odd = OddFileText(in);
        ToolError(odd.isEmpty() ? QStringLiteral("\"%1\" does not exist").arg(in) : odd);
        return ToolBadData;
    }
    // Lower case makes "A.PKC" and "a.pkc" the same. suffix() takes what follows the last dot, so
    // "day.1.smp" counts as "smp".
    const QString ext = info.suffix().toLower();
    qint64 records = 0; // plain file
    if (ext == QLatin1String("smp"))
        records = 2147483647; // an archived recording: 1024-byte records that never wrap
    else if (ext == QLatin1String("pkc"))
        records = info.size() / 1024;
    // Overrides the count derived from the suffix, for any kind of file, so it has to come after
    // that choice. The division above drops an incomplete last record: 2500 bytes give 2.
    if (opt.contains(QStringLiteral("--ring-records"))
        && !toInt(opt.value(QStringLiteral("--ring-records")), 0, 2147483647, &records)) {
        ToolError(QStringLiteral("--ring-records must be a number of 1024-byte records"));
        return ToolBadUsage;
    }
    // A byte position, not a record number: a recording that starts at record 5 needs 5 * 1024 =
    // 5120.
    qint64 pos = 0;
    if (opt.contains(QStringLiteral("--pos")) && !toInt(opt.value(QStringLiteral("--pos")), 0, info.size(), &pos)) {
        ToolError(QStringLiteral("--pos must be a byte position inside \"%1\"").arg(in));
        return ToolBadUsage;
    }
    // A ".pkc" below 1024 bytes divides to 0 records, and 0 stands for a plain file; without this
    // test a ring would be read in the wrong layout.
    if (ext == QLatin1String("pkc") && records <= 0) {
        ToolError(QStringLiteral("\"%1\" is shorter than one ring record").arg(in));
        return ToolBadData;
    }

    const TUnpackResult r = UnpackToWav(in, records, pos, out);
    if (!r.ok) {
        ToolError(r.error);
        return ToolBadData;
    }
    // A negative declared length is left out of the comparison. A mismatch is only a warning: the
    // WAV file is already written and the exit code stays ToolOk.
    if (r.samples != r.declared && r.declared >= 0)
        ToolError(QStringLiteral("warning: the blocks hold %1 bytes, the recording declares %2")
                      .arg(r.samples)
                      .arg(r.declared));
    ToolOut(QStringLiteral("%1: %2 samples at %3 Hz from %4 blocks\n")
                .arg(out)
                .arg(r.samples)
                .arg(r.sampleRate)
                .arg(r.blocks));
    return ToolOk;
}

// As with unpack below, the initialiser does the registration; the text repeats the limits and the
// default of runPack, so a change there has to be made here too.
const bool packRegistered = RegisterToolCommand(
    {QStringLiteral("pack"), QStringLiteral("pack a WAV file into a \".s7w\" file of \"S7w0\" blocks"),
     QStringLiteral("Usage: sorvactl pack IN.wav OUT.s7w --method 0..5 [--quality Q]\n\n"
                    "Converts IN.wav (any WAV file: any rate, width and channel count) to 8000 Hz 8-bit mono and\n"
                    "packs it in 64 KiB blocks into the plain file OUT.s7w, as the pack tuning window does.\n"
                    "  --method 0  PCM (raw samples)        3  GSM 6.10\n"
                    "           1  SMP (picture method)     4  MPEG Layer-3 8 kbit/s\n"
                    "           2  Microsoft ADPCM          5  MPEG Layer-3 16 kbit/s\n"
                    "  --quality Q picture quality of method 1, 0..100 (default 90)\n"),
     runPack});

const bool unpackRegistered = RegisterToolCommand(
    {QStringLiteral("unpack"), QStringLiteral("unpack a packed recording into an 8-bit mono WAV file"),
     QStringLiteral("Usage: sorvactl unpack IN OUT.wav [--ring-records N] [--pos BYTES]\n\n"
                    "IN is a plain \".s7w\" file, an archived recording \".smp\" or a packed ring \".pkc\"\n"
                    "(1024-byte records; N defaults to the file size / 1024).\n"
                    "  --ring-records N  read IN as a ring of N records of 1024 bytes (0: a plain file)\n"
                    "  --pos BYTES       ring position of the recording's first block header (default 0;\n"
                    "                    a database row's StartPos x 1024)\n"),
     runUnpack});

} // namespace
