#include "pack/Tfrm_SvTune.h"

#include "config/Cfg.h"
#include "i18n/TDict.h"
#include "pack/RecordExport.h"
#include "pack/TArray1D.h"
#include "pack/WavFilePack.h"
#include "shell/Tfrm_SvMain.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

QString tr_(const QString& text)
{
    return Dict().Translate(text);
}

qint64 sizeOf(const QString& file)
{
    // A missing file or a folder counts as 0, which TuneSizeTexts shows as "***".
    const QFileInfo info(file);
    return info.isFile() ? info.size() : 0;
}

bool sameFile(const QString& a, const QString& b)
{
    // Canonical paths see through links and "..", but exist only for existing files; otherwise the
    // absolute paths are compared as text.
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

// A sibling of file named "~" + its name without extension + ext.
QString tildeSibling(const QString& file, const QString& ext)
{
    // Only the last extension is dropped: "a.b.wav" with ".s7w" gives "~a.b.s7w".
    const QFileInfo info(file);
    return info.path() + QStringLiteral("/~") + info.completeBaseName() + ext;
}

} // namespace

// ---- trial and texts ------------------------------------------------------------------------------------------

TTuneTrial RunTuneTrial(const QString& source, const QString& packed, const QString& result, int method, int quality,
                        int echoWidth)
{
    TTuneTrial t;
    QFile::remove(packed);
    QFile::remove(result);
    int raw = 0;
    QString rawReason;
    const TWavFilePackResult p =
        PackWavFile(source, packed, method, quality, echoWidth, [&](qint64, const QString& why) {
            ++raw;
            rawReason = why;
        });
    if (!p.ok) {
        t.error = p.error;
    } else {
        const TUnpackResult u = UnpackToWav(packed, 0, 0, result);
        if (!u.ok)
            t.error = u.error;
        t.ok = u.ok;
        t.samples = u.samples;
        // A block the codec refused went in raw: the sizes then say little about the method.
        if (raw > 0)
            t.error = QStringLiteral("%1 of %2 blocks stored as raw samples: %3").arg(raw).arg(p.blocks).arg(rawReason);
    }
    t.sourceSize = sizeOf(source);
    t.packedSize = sizeOf(packed);
    t.resultSize = sizeOf(result);
    return t;
}

QString TuneRatioText(double ratio)
{
    // Works in hundredths: 3.5 becomes "350" and then "3.50". Padding to three digits keeps a
    // digit before the point, so 0.05 goes from "5" through "005" to "0.05".
    QString digits = QString::number(RoundHalfEven((long double)ratio * 100));
    while (digits.size() < 3)
        digits.prepend(QLatin1Char('0'));
    digits.insert(digits.size() - 2, QLatin1Char('.'));
    return digits;
}

TTuneSizeTexts TuneSizeTexts(qint64 sourceSize, qint64 packedSize)
{
    TTuneSizeTexts t;
    const QString missing = QStringLiteral("***");
    t.source = sourceSize > 0 ? QString::number(sourceSize) : missing;
    t.packed = packedSize > 0 ? QString::number(packedSize) : missing;
    // Both sizes must be positive before either is used as a divisor.
    if (sourceSize <= 0 || packedSize <= 0)
        return t;
    // With a source of 1000000 bytes and 250000 packed, the ratio reads "4.00 times", percent is
    // 25 and the packed text becomes "250000 = 25%.".
    t.value = double(sourceSize) / double(packedSize);
    t.ratio = TuneRatioText(t.value) + tr_(QStringLiteral(" times"));
    t.percent = RoundHalfEven((long double)packedSize * 100 / sourceSize);
    t.packed += QStringLiteral(" = %1%.").arg(t.percent);
    return t;
}

// ---- the window's core ----------------------------------------------------------------------------------------

Tfrm_SvTune::Tfrm_SvTune(QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvTune"), parent) // keeps no settings
{
}

Tfrm_SvTune::~Tfrm_SvTune() = default;

QString Tfrm_SvTune::Caption() const
{
    return Tfrm_SvMain::AppTitle() + tr_(QStringLiteral(" - Pack parameters tuning"));
}

bool Tfrm_SvTune::Tune(int method, qint32& quality, qint32& echoWidth, double& ratio)
{
    if (!ShowModal)
        return false;
    Method = method;
    SetQuality(quality);
    SetEchoWidth(echoWidth);
    Ratio = ratioIn_ = ratio;
    Prepare();
    const bool ok = ShowModal();
    CloseWindow();
    if (!ok)
        return false;
    quality = Quality;
    echoWidth = EchoWidth;
    ratio = Ratio;
    return true;
}

bool Tfrm_SvTune::TuneChannel(int ch)
{
    if (ch < 1 || ch > MaxChannels)
        return false;
    const auto c = size_t(ch);
    qint32 quality = Cfg.Pack_QF[c];
    qint32 echoWidth = Cfg.Pack_XF[c];
    double ratio = Cfg.Pack_K[c];
    if (!Tune(Cfg.Pack_Meth[c], quality, echoWidth, ratio))
        return false;
    // The pack thread copies the channel's pack settings while it runs.
    EditCfg([c, quality, echoWidth, ratio](TCfg& cfg) {
        cfg.Pack_QF[c] = quality;
        cfg.Pack_XF[c] = echoWidth;
        cfg.Pack_K[c] = ratio;
    });
    return true;
}

void Tfrm_SvTune::Prepare()
{
    SourceFile = Cfg.WavDir + QStringLiteral("source.wav");
    ResultFile = Cfg.WavDir + QStringLiteral("result.wav");
    PackedFile = QFileInfo(ResultFile).path() + QLatin1Char('/') + QFileInfo(ResultFile).completeBaseName()
        + QStringLiteral(".s7w");
    SourceDown = ResultDown = Running = false;
    SourSizeText = PackSizeText = ComprText = QStringLiteral("??");
    ErrorText.clear();
    Q_EMIT Changed();
}

bool Tfrm_SvTune::Start()
{
    if (Running)
        return false;
    stopPlaying();
    ErrorText.clear();
    if (!QFileInfo::exists(SourceFile)) {
        SourSizeText = PackSizeText = ComprText = QStringLiteral("???");
        // Say what is missing and where it was looked for.
        ErrorText = tr_(QStringLiteral("There is no source file to pack: %1. Choose a WAV file as the source."))
                        .arg(QDir::toNativeSeparators(SourceFile));
        Q_EMIT Changed();
        return false;
    }
    // The source is only read: neither trial file may be it.
    if (sameFile(ResultFile, SourceFile))
        ResultFile = tildeSibling(ResultFile, QStringLiteral(".WAV"));
    const QFileInfo result(ResultFile);
    PackedFile = result.path() + QLatin1Char('/') + result.completeBaseName() + QStringLiteral(".s7w");
    if (sameFile(PackedFile, SourceFile) || sameFile(PackedFile, ResultFile))
        PackedFile = tildeSibling(ResultFile, QStringLiteral(".s7w"));
    Running = true;
    Q_EMIT Changed();
    const TTuneTrial t = RunTuneTrial(SourceFile, PackedFile, ResultFile, Method, Quality, EchoWidth);
    Running = false;
    ErrorText = t.error;
    showSizes();
    if (!t.ok) {
        ComprText = tr_(QStringLiteral("Error"));
        Ratio = ratioIn_;
    }
    Q_EMIT Changed();
    return t.ok;
}

void Tfrm_SvTune::showSizes()
{
    const TTuneSizeTexts t = TuneSizeTexts(sizeOf(SourceFile), sizeOf(PackedFile));
    SourSizeText = t.source;
    PackSizeText = t.packed;
    // Without both sizes there is no ratio, so Ratio and ComprText keep what the caller set.
    if (t.value <= 0)
        return;
    Ratio = t.value;
    ComprText = t.ratio;
}

void Tfrm_SvTune::SetSourceFile(const QString& file)
{
    if (file.isEmpty())
        return;
    stopPlaying();
    // The last trial was made of another source: its files and its ratio no longer apply.
    if (!sameFile(file, SourceFile))
        deleteTrialFiles();
    SourceFile = file;
    Ratio = ratioIn_;
    ComprText = QStringLiteral("??");
    ErrorText.clear();
    showSizes();
    Q_EMIT Changed();
}

void Tfrm_SvTune::SetResultFile(const QString& file)
{
    if (file.isEmpty())
        return;
    stopPlaying();
    ResultFile = file;
    Q_EMIT Changed();
}

void Tfrm_SvTune::SetQuality(int q)
{
    // Values outside the range are moved to the nearest limit, so a stored setting that is out of
    // range still opens the window.
    Quality = std::clamp(q, MinQuality, MaxQuality);
}

void Tfrm_SvTune::SetEchoWidth(int x)
{
    EchoWidth = std::clamp(x, MinEchoWidth, MaxEchoWidth);
}

// ---- playing --------------------------------------------------------------------------------------------------

bool Tfrm_SvTune::play(const QString& file)
{
    // The return value becomes the button's state, so a playback that fails to start leaves the
    // button up and its reason in ErrorText.
    if (!PlayFile) {
        ErrorText = tr_(QStringLiteral("Playback is not available"));
        return false;
    }
    QString why;
    if (!PlayFile(file, &why)) {
        ErrorText = why;
        return false;
    }
    return true;
}

void Tfrm_SvTune::stopPlaying()
{
    // The hook is called only while one of this window's buttons is down, so playback started
    // elsewhere is left alone.
    if ((SourceDown || ResultDown) && StopPlaying)
        StopPlaying();
    SourceDown = ResultDown = false;
}

void Tfrm_SvTune::SetSourcePlaying(bool down)
{
    // Stopping first keeps source and result from playing together, and switching a button off
    // needs nothing more.
    stopPlaying();
    if (down)
        SourceDown = play(SourceFile);
    Q_EMIT Changed();
}

void Tfrm_SvTune::SetResultPlaying(bool down)
{
    stopPlaying();
    if (down)
        ResultDown = play(ResultFile);
    Q_EMIT Changed();
}

void Tfrm_SvTune::PlaybackEnded()
{
    // An end reported after stopPlaying has cleared both flags changes nothing, so no signal is
    // sent.
    if (!SourceDown && !ResultDown)
        return;
    SourceDown = ResultDown = false;
    Q_EMIT Changed();
}

// ---- closing --------------------------------------------------------------------------------------------------

void Tfrm_SvTune::deleteTrialFiles()
{
    // Never the source, whatever the paths became.
    for (const QString& f : {PackedFile, ResultFile})
        if (!f.isEmpty() && !sameFile(f, SourceFile))
            QFile::remove(f);
}

void Tfrm_SvTune::CloseWindow()
{
    // Playback stops before the trial files are deleted, here without looking at the buttons.
    if (StopPlaying)
        StopPlaying();
    SourceDown = ResultDown = false;
    deleteTrialFiles();
    Q_EMIT Changed();
}
