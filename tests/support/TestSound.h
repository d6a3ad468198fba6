#pragma once
// Test sound files made by code: stretches of a 1 kHz tone and silence on the left and right inputs.

#include <QString>

#include <vector>

// A stretch of a test sound: seconds of tone (amplitude 0..1, 0 = silence) on the left and right inputs.
struct SoundPiece {
    double seconds;
    double left;
    double right;
};
// Writes a WAV file (format: libsndfile's SF_FORMAT_* sub-type, e.g. SF_FORMAT_PCM_U8) at the rate with the
// channel count (1: the left amplitudes only). Returns false when it could not be written.
bool WriteTestSound(const QString& file, const std::vector<SoundPiece>& pieces, int rate = 8000, int channels = 2,
                    int subtype = 0);
// Writes the bytes as the samples of an 8-bit mono WAV file at the rate. Returns false when it could not be written.
bool WriteSoundBytes(const QString& file, const QByteArray& bytes, int rate = 8000);
