/*
 * Gives the compiled-in program version as numbers and as text, with one formatter behind the text
 * form.
 */
#include "kernel/Version.h"

FileVersion ProgramVersion()
{
    return FileVersion{SORVA_VERSION_MAJOR, SORVA_VERSION_MINOR, SORVA_VERSION_PATCH, SORVA_VERSION_TWEAK};
}

QString FormatVersion(const FileVersion& v, int partCount, const std::array<int, 4>& minDigits)
{
    const int parts[4] = {v.major, v.minor, v.release, v.build};
    auto digits = [](int value, int width) {
        return QStringLiteral("%1").arg(value, qMax(width, 0), 10, QLatin1Char('0'));
    };
    QString text = digits(parts[0], minDigits[0]);
    // A zero digit count leaves out only its own part and the loop goes on: {1, 2, 0, 3} with
    // partCount 4 gives major, minor and build.
    for (int k = 2; k <= 4; ++k) {
        if (partCount >= k && minDigits[size_t(k - 1)] != 0)
            text += QLatin1Char('.') + digits(parts[k - 1], minDigits[size_t(k - 1)]);
    }
    return text;
}

QString ProgramVersionText()
{
    return (QStringLiteral("ver.") + FormatVersion(ProgramVersion(), 4, {1, 2, 0, 0})).left(16);
}
