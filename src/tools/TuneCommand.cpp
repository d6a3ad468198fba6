// sorvactl tune: the pack tuning's trial without its window: a WAV file packed with a pack method and quality,
// unpacked again, and the sizes and the packing ratio printed.

#include "pack/Tfrm_SvTune.h"
#include "tools/ToolCommand.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

const QString kUsage =
    QStringLiteral("usage: sorvactl tune IN.wav --method 0..5 [--quality 1..100] [--format text|json]");

bool intOption(const ToolArgs& parsed, const QString& name, int lo, int hi, int* value)
{
    if (!parsed.values.contains(name))
        return true;
    bool ok = false;
    const int v = parsed.values.value(name).toInt(&ok);
    if (!ok || v < lo || v > hi)
        return false;
    *value = v;
    return true;
}

int runTune(const QStringList& args)
{
    const ToolArgs parsed =
        ParseToolArgs(args, {QStringLiteral("--method"), QStringLiteral("--quality"), QStringLiteral("--format")});
    const QString format = parsed.values.value(QStringLiteral("--format"), QStringLiteral("text"));
    if (parsed.operands.size() != 1 || (format != QLatin1String("text") && format != QLatin1String("json")))
        throw ToolUsageError{kUsage};
    int method = -1;
    if (!parsed.values.contains(QStringLiteral("--method"))
        || !intOption(parsed, QStringLiteral("--method"), 0, 5, &method))
        throw ToolUsageError{
            QStringLiteral("--method must be 0 (PCM), 1 (SMP), 2 (ADPCM), 3 (GSM 6.10), 4 or 5 (MPEG Layer-3)")};
    int quality = 90;
    if (!intOption(parsed, QStringLiteral("--quality"), Tfrm_SvTune::MinQuality, Tfrm_SvTune::MaxQuality, &quality))
        throw ToolUsageError{
            QStringLiteral("--quality must be %1..%2").arg(Tfrm_SvTune::MinQuality).arg(Tfrm_SvTune::MaxQuality)};
    const QString in = parsed.operands.first();

    // The trial's files are scratch files, as in the window: they go with the temporary folder.
    QTemporaryDir temp;
    if (!temp.isValid()) {
        ToolError(QStringLiteral("cannot make a temporary folder"));
        return ToolBadData;
    }
    const TTuneTrial t = RunTuneTrial(in, temp.filePath(QStringLiteral("result.s7w")),
                                      temp.filePath(QStringLiteral("result.wav")), method, quality, 32);
    if (!t.ok) {
        ToolError(t.error);
        return ToolBadData;
    }
    if (!t.error.isEmpty())
        ToolError(QStringLiteral("warning: ") + t.error);
    const TTuneSizeTexts texts = TuneSizeTexts(t.sourceSize, t.packedSize);
    if (format == QLatin1String("json")) {
        const QJsonObject o{{QStringLiteral("source"), in},
                            {QStringLiteral("method"), method},
                            {QStringLiteral("quality"), quality},
                            {QStringLiteral("samples"), t.samples},
                            {QStringLiteral("source_bytes"), t.sourceSize},
                            {QStringLiteral("packed_bytes"), t.packedSize},
                            {QStringLiteral("unpacked_bytes"), t.resultSize},
                            {QStringLiteral("packed_percent"), texts.percent},
                            {QStringLiteral("ratio"), texts.value}};
        ToolOut(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + u'\n');
        return ToolOk;
    }
    ToolOut(QStringLiteral("source:   %1 bytes\npacked:   %2 bytes (%3%)\nunpacked: %4 bytes\nratio:    %5\n")
                .arg(t.sourceSize)
                .arg(t.packedSize)
                .arg(texts.percent)
                .arg(t.resultSize)
                .arg(TuneRatioText(texts.value)));
    return ToolOk;
}

const bool tuneRegistered = RegisterToolCommand(
    {QStringLiteral("tune"), QStringLiteral("pack and unpack a WAV file and print the sizes and the packing ratio"),
     QStringLiteral("Usage: sorvactl tune IN.wav --method 0..5 [--quality 1..100] [--format text|json]\n\n"
                    "Packs IN.wav (any WAV file, taken as 8000 Hz 8-bit mono) with the pack method and quality as\n"
                    "the pack tuning window does, unpacks it again, and prints the size of IN.wav, of the packed\n"
                    "\".s7w\" file (with its share of the source) and of the unpacked WAV file, and the ratio\n"
                    "source size / packed size. Nothing is kept.\n"
                    "  --method 0  PCM (raw samples)        3  GSM 6.10\n"
                    "           1  SMP (picture method)     4  MPEG Layer-3 8 kbit/s\n"
                    "           2  Microsoft ADPCM          5  MPEG Layer-3 16 kbit/s\n"
                    "  --quality Q picture quality of method 1 (default 90)\n"
                    "  --format    text (default) or json: one object with source, method, quality, samples,\n"
                    "              source_bytes, packed_bytes, unpacked_bytes, packed_percent and ratio\n"
                    "Exit code 1 when IN.wav is missing, not a WAV file or damaged; 2 on a bad option.\n"),
     runTune});

} // namespace
