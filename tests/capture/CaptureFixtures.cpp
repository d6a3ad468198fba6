#include "CaptureFixtures.h"

#include "config/Cfg.h"
#include "shell/journal/Journal.h"
#include "shell/kernel/TZnIniFile.h"

#include <QFile>

#include <sndfile.h>

#include <cmath>

void CaptureWorkspace::Prepare(int channels)
{
    ASSERT_TRUE(tmp_.isValid());
    root_ = tmp_.path() + QStringLiteral("/");
    SetJournalFolder(root_ + QStringLiteral("SJ/"));
    TZnIniFile::DropCache();
    Cfg = TCfg();
    Cfg.nChnl = channels;
    for (int c = 1; c <= MaxChannels; ++c)
        Cfg.smpCBPath[size_t(c)] = root_ + QStringLiteral("buf/%1.pkc").arg(c, 2, 10, QLatin1Char('0'));
    handOver_ = std::make_unique<THandOver>();
    handOver_->BuildBufferPaths();
}

void CaptureWorkspace::TearDown()
{
    vx_.reset();
    handOver_.reset();
    SetJournalFolder(QString());
    Cfg = TCfg();
}

QByteArray StereoBlock8(int frames, quint8 left, quint8 right)
{
    QByteArray block(frames * 2, '\0');
    for (int f = 0; f < frames; ++f) {
        block[2 * f] = char(left);
        block[2 * f + 1] = char(right);
    }
    return block;
}

QByteArray PeakBlock8(int frames, int leftMagnitude, int rightMagnitude)
{
    QByteArray block = StereoBlock8(frames, 128, 128);
    block[2 * (frames / 2)] = char(128 - leftMagnitude);
    block[2 * (frames / 2) + 1] = char(128 - rightMagnitude);
    return block;
}

bool WriteTestSound(const QString& file, const std::vector<SoundPiece>& pieces, int rate, int channels, int subtype)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | (subtype ? subtype : SF_FORMAT_PCM_U8);
    const QByteArray path = QFile::encodeName(file);
    SNDFILE* sf = sf_open(path.constData(), SFM_WRITE, &info);
    if (!sf)
        return false;
    std::vector<float> frames;
    qint64 n = 0;
    for (const SoundPiece& piece : pieces) {
        const qint64 count = qint64(std::llround(piece.seconds * rate));
        for (qint64 i = 0; i < count; ++i, ++n) {
            // A 1 kHz tone; silence is exactly zero.
            const double wave = std::sin(2.0 * M_PI * 1000.0 * double(n) / rate);
            frames.push_back(float(piece.left * wave));
            if (channels > 1)
                frames.push_back(float(piece.right * wave));
        }
    }
    const sf_count_t written = sf_writef_float(sf, frames.data(), sf_count_t(frames.size() / size_t(channels)));
    sf_close(sf);
    return written == sf_count_t(frames.size() / size_t(channels));
}
