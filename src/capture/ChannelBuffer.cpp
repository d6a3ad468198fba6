#include "capture/ChannelBuffer.h"

#include <algorithm>

qint64 SectionBytesFor(int bitsPerSample, quint32 sampleRate, int sectionMinutes)
{
    const qint64 raw = qint64(bitsPerSample / 8) * qint64(sampleRate) * 60 * qint64(std::max(1, sectionMinutes));
    // 16 bits at 8000/s for one minute is 960000 bytes, or 937.5 units, giving 938 x 1024 =
    // 960512.
    return RecordAlign * (raw / RecordAlign + 1);
}

void TRecordRing::Configure(qint64 sectionBytes, int sectionCount)
{
    sectionBytes_ = std::max<qint64>(RecordAlign, sectionBytes / RecordAlign * RecordAlign);
    ringSize_ = sectionBytes_ * std::max(1, sectionCount);
    Reset();
}

void TRecordRing::Reset()
{
    writePos_ = 0;
    recordBytes_ = 0;
}

bool TRecordRing::Add(qint64 n)
{
    recordBytes_ += n;
    return recordBytes_ >= sectionBytes_;
}

void TRecordRing::StartAt(qint64 pos)
{
    writePos_ = std::max<qint64>(0, pos);
    recordBytes_ = 0;
    placeNext();
}

void TRecordRing::placeNext()
{
    const qint64 r = writePos_ % RecordAlign;
    if (r != 0)
        writePos_ += RecordAlign - r;
    if (ringSize_ > 0) {
        const qint64 m = writePos_ % ringSize_;
        if (m + RecordAlign > ringSize_ - sectionBytes_)
            writePos_ += ringSize_ - m; // the next multiple of R: file offset 0
    }
}

TRecordRing::Record TRecordRing::Close()
{
    Record record{writePos_, recordBytes_};
    writePos_ += recordBytes_;
    recordBytes_ = 0;
    placeNext();
    return record;
}
