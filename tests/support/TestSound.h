#pragma once
// Test sound files made by code: stretches of a tone (1 kHz unless told) and silence on the left and right inputs.

#include <QByteArray>
#include <QString>

#include <vector>

// A stretch of a test sound: seconds of tone (amplitude 0..1, 0 = silence) on the left and right inputs, at a
// pitch of hz.
struct SoundPiece {
    double seconds;
    double left;
    double right;
    double hz = 1000;
};
// Writes a WAV file (format: libsndfile's SF_FORMAT_* sub-type, e.g. SF_FORMAT_PCM_U8) at the rate with the
// channel count (1: the left amplitudes only). Returns false when it could not be written.
bool WriteTestSound(const QString& file, const std::vector<SoundPiece>& pieces, int rate = 8000, int channels = 2,
                    int subtype = 0);
// Writes a 16-bit stereo WAV file at the rate whose silent pieces (both inputs 0) are holes when sparse (never
// written, so they take no room and read as zeros) or written zeros otherwise. A file of a day or more is cheap
// this way. Returns false when it could not be written.
bool WriteSparseSound(const QString& file, const std::vector<SoundPiece>& pieces, bool sparse, int rate = 8000);
// Writes the bytes as the samples of an 8-bit mono WAV file at the rate. Returns false when it could not be written.
bool WriteSoundBytes(const QString& file, const QByteArray& bytes, int rate = 8000);

// The tone of 8-bit samples at 8 kHz: its length from the first to the last loud sample (more than 20 off the
// middle), its peak amplitude (0..1) and its pitch (rises from below -10 to above +10 per second of tone).
struct TTone {
    double seconds = 0;
    double amplitude = 0;
    double hz = 0;
};
TTone ToneOf8Bit(const QByteArray& samples);
