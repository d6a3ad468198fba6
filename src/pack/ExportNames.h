#pragma once
// The names exported recordings get: the default file name made from a recording's start and channel, and the
// extension a chosen file name is completed with.

#include <QDateTime>
#include <QString>

// What an export writes.
enum class TExportFormat {
    Wav = 0, // 8 kHz 8-bit mono PCM in a WAV file
    Mp3Wav = 1, // MPEG Layer-3 in a RIFF/WAVE file (what the recorder has always written for "MP3")
    Mp3 = 2, // a plain MPEG Layer-3 file with ID3v2 tags, playable anywhere
};

namespace ExportNames {

// "Sorvane - dd.mm.yyyy hh:nn:ss" + "s - Ch=" + two-digit channel + (".mp3" for MP3) + ".WAV" (no ".WAV" for a
// plain MP3 file), the two colons replaced by 'h' and 'm'.
// Channel 3 at 09:05:07 on 14.12.2026 as MP3-in-WAV: "Sorvane - 14.12.2026 09h05m07s - Ch=03.mp3.WAV".
QString DefaultName(const QDateTime& start, int channel, TExportFormat format);

// The file name with ".WAV" appended unless its extension already is ".wav" in any letter case (".mp3" for a
// plain MP3 file): "call.mp3" becomes "call.mp3.WAV", "call.wav" stays.
QString WithExtension(const QString& path, TExportFormat format);

// Parses "wav", "mp3wav" or "mp3"; false for anything else.
bool ParseFormat(const QString& text, TExportFormat* format);

} // namespace ExportNames
