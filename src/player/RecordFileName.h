#pragma once
// The start and channel of a recording read back from the name its export gave the file:
// "Sorvane - 31.12.2003 23h59m59s - Ch=07.WAV" (an MP3 export adds ".mp3" before ".WAV").
// After the second blank of the name without its extension come the start, "dd.mm.yyyy hh" "h" "nn" "m" "ss",
// and at the 27th and 28th characters the two-digit channel.

#include <QDateTime>
#include <QString>

struct TRecordName {
    QDateTime start;
    int channel = 0;
};

// False when the name does not have that form (a date or a channel that does not read).
bool ParseRecordFileName(const QString& fileName, TRecordName* out);
