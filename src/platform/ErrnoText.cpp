#include "platform/ErrnoText.h"

#include <string.h>

QString ErrnoText(int error)
{
    char buffer[256];
    // The GNU form returns the text: a constant string of the C library or `buffer`, always terminated.
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}
