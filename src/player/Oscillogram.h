#pragma once
// The oscillogram of a recording: the samples of an 8-bit mono file of at most 8192 samples per second, kept in
// memory so that drawing never reads the file, and the height of the line of each pixel column.

#include <QByteArray>
#include <QString>
#include <QVector>

struct TOscillogramFile {
    bool riffWave = false; // the file starts with "RIFF" and carries "WAVE" at byte 8
    QByteArray samples; // the data chunk, when the format allows an oscillogram; empty otherwise
};

// Reads the samples of the file's "data" chunk, walking the chunks after "fmt ". A file that is not RIFF/WAVE,
// has no data chunk, or is not 8-bit mono at most 8192 samples per second gives no samples.
TOscillogramFile LoadOscillogram(const QString& file);

// Half-heights of the lines for a box `width` pixels wide: column x shows the sample at x * n (n = samples per
// column, at least 1) as |sample - 128| div 8; columns past the samples are 0.
QVector<int> OscillogramColumns(const QByteArray& samples, int width);
