#pragma once
// A speech-like 8 kHz unsigned 8-bit signal made by code, for tests, tuning trials and benchmarks: voiced bursts
// (a pitch pulse train through three formant resonators, with a syllable envelope), pauses and a little line
// noise. The same seed gives the same bytes.

#include <QByteArray>

namespace SyntheticSpeech {

QByteArray Make(qint64 samples, quint32 seed = 1);

// Segmental SNR in dB between a reference and a test signal of 8-bit samples (frames of 160 samples, each frame
// limited to -10..35 dB, frames of near silence in the reference skipped), over the common length.
double SegmentalSnr(const QByteArray& reference, const QByteArray& test);

} // namespace SyntheticSpeech
