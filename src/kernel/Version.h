#pragma once
// The program version, compiled in from the build.

#include <QString>
#include <array>

struct FileVersion {
    int major = 0, minor = 0, release = 0, build = 0;
};

// The version of this build.
FileVersion ProgramVersion();

// The version formatter: major with the first minimum digit count as precision, then for parts k = 2..4 (while
// partCount >= k and the k-th digit count is not zero) "." and the part with that digit count.
QString FormatVersion(const FileVersion& v, int partCount, const std::array<int, 4>& minDigits);

// "ver." + major + "." + two-digit minor, at most 16 characters ("ver.4.01").
QString ProgramVersionText();
