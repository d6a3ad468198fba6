#pragma once
// A small RIFF chunk reader and writer (RIFF/WAVE files), reporting chunk-level results.

#include <QByteArray>
#include <QIODevice>
#include <optional>

struct RiffChunk {
    QByteArray Id; // four characters
    quint32 Size = 0; // size of the chunk's data as declared
    qint64 DataOffset = 0; // offset of the data in the device
    quint32 Available = 0; // bytes of the data that the device really holds (Size cut at the end of the device)
};

class RiffReader {
public:
    explicit RiffReader(QIODevice& device)
        : device_(device)
    {
    }
    // The top-level "RIFF" chunk of the given form type ("WAVE").
    std::optional<RiffChunk> FindRiff(const QByteArray& formType);
    // A chunk with the given id among the sub-chunks of a RIFF chunk (searched from the start of its body).
    std::optional<RiffChunk> FindChunk(const RiffChunk& riff, const QByteArray& id);
    // Reads up to count bytes of the chunk's data; false on a short read.
    bool ReadData(const RiffChunk& chunk, char* out, qint64 count);

private:
    QIODevice& device_;
};

class RiffWriter {
public:
    explicit RiffWriter(QIODevice& device)
        : device_(device)
    {
    }
    // Starts the "RIFF" chunk of the form type; closed by Finish.
    bool BeginRiff(const QByteArray& formType);
    // A whole chunk with its data (padded to an even length).
    bool WriteChunk(const QByteArray& id, const char* data, qint64 size);
    // Writes the RIFF size.
    bool Finish();

private:
    QIODevice& device_;
    qint64 riffStart_ = -1;
};
