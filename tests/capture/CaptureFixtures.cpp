#include "CaptureFixtures.h"

#include "config/Cfg.h"
#include "kernel/Journal.h"
#include "kernel/TZnIniFile.h"

#include <QFile>

#include <cmath>

void CaptureWorkspace::Prepare(int channels)
{
    ASSERT_TRUE(tmp_.isValid());
    root_ = tmp_.path() + QStringLiteral("/");
    SetJournalFolder(root_ + QStringLiteral("SJ/"));
    TZnIniFile::DropCache();
    Cfg = TCfg();
    SetRunFolders({});
    EditRunFolders([&](TRunFolders& f) { f.channels = channels; });
    for (int c = 1; c <= MaxChannels; ++c)
        EditRunFolders([&](TRunFolders& f) {
            f.rings[size_t(c)] = root_ + QStringLiteral("buf/%1.pkc").arg(c, 2, 10, QLatin1Char('0'));
        });
    handOver_ = std::make_unique<THandOver>();
    handOver_->BuildBufferPaths();
}

void CaptureWorkspace::TearDown()
{
    vx_.reset();
    handOver_.reset();
    SetJournalFolder(QString());
    Cfg = TCfg();
    SetRunFolders({});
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
    // Silence in unsigned 8-bit sound is 128 and the peak goes downwards, so a magnitude may be 0
    // to 128. With 10 frames the peak sits in bytes 10 and 11.
    QByteArray block = StereoBlock8(frames, 128, 128);
    block[2 * (frames / 2)] = char(128 - leftMagnitude);
    block[2 * (frames / 2) + 1] = char(128 - rightMagnitude);
    return block;
}
