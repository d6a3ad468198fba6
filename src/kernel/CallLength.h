#pragma once
// The length of a call as every part of the program shows it: whole seconds, the nearest one (a half second
// rounds up), never negative. The grid, the player, the packing report, the statistics, the call index and the
// web service all take it from here, so that a call of 12.75 s is 00:00:13 everywhere.

#include <QString>
#include <QtGlobal>

// A stored length ("LenTime", in days); a value that is not finite (a damaged record) counts as 0.
qint64 CallSeconds(double days);
// A length in milliseconds (a decoded file's).
qint64 CallSecondsOfMs(qint64 ms);
// "hh:mm:ss" of whole seconds (more than 99 hours keep all their digits).
QString CallLengthText(qint64 seconds);
