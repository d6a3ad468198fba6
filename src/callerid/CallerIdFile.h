#pragma once
// Caller-ID of a sound file: the signalling sits at the start of a call (the caller-ID message between the
// first rings, the digits dialled right after the line is taken), so only the first kSignallingSeconds are
// read and decoded, whatever the length of the recording.

#include "callerid/TCallerId.h"

#include <QString>
#include <atomic>

namespace CallerIdFile {

inline constexpr int kSignallingSeconds = 20;

// Reads any WAV file libsndfile reads (any rate, width and channel count; channels averaged, resampled to
// 8000/s). False with a one-line reason when the file cannot be read; a readable file without signalling
// gives true and an id that found nothing. A set stop flag ends the decoding early with what was found.
bool Decode(const QString& fileName, TCallerId* id, QString* error, const std::atomic<bool>* stop = nullptr);

} // namespace CallerIdFile
