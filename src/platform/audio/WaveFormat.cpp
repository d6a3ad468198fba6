#include "platform/audio/WaveFormat.h"

QString WaveResultText(int code)
{
    switch (code) {
    case WaveOk: return QStringLiteral("no error");
    case WaveErrGeneral: return QStringLiteral("the device failed");
    case WaveErrBadDevice: return QStringLiteral("no such device");
    case WaveErrAllocated: return QStringLiteral("the device is busy");
    case WaveErrNoMemory: return QStringLiteral("out of memory");
    case WaveErrBadFormat: return QStringLiteral("the format is not supported");
    default: return QStringLiteral("error %1").arg(code);
    }
}
