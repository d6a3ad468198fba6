#pragma once
// Texts and file names.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// An alias table entry of ResolveAlias: the alias text (it starts with '$') and a file whose folder it stands for.
using TAliasEntry = QPair<QString, QString>;

class TCStr {
public:
    // The text up to the first case-insensitive occurrence of part (with part when inclusive); the whole text
    // when part does not occur.
    static QString Before(const QString& text, const QString& part, bool inclusive = false);
    // The text after the first case-insensitive occurrence of part (with part when inclusive); the whole text
    // when part does not occur.
    static QString After(const QString& text, const QString& part, bool inclusive = false);
    // The first case-insensitive occurrence of part replaced.
    static QString ReplaceFirst(const QString& text, const QString& part, const QString& replacement);

    // Name resolution for configuration files and play-list entries: a mask ("*.wav", "|x.*", "$(LOADER)/a.CFQ",
    // "sub/name") completed from a reference name. See the .cpp for the rules.
    static QString ResolveName(const QString& reference, const QString& mask);
    // ResolveName after replacing a leading alias of the mask's folder by the folder of the alias's file.
    static QString ResolveAlias(const QString& reference, const QString& mask, const QList<TAliasEntry>& aliases);
    // The file name without folder and without extension.
    static QString NameOnly(const QString& fileName);

    // A number formatted with a picture ("##0.0", "00", "L##0.0": a leading 'L' pads the result on the left with
    // spaces to the length of the rest of the picture). Always a point as the decimal separator.
    static QString FloatToText(const QString& format, double value);
    // Every ',' read as '.'; the default when the text is not a finite number.
    static double TextToFloat(const QString& text, double defaultValue);

    // The first command-line argument as a file path, rebuilt from arguments the shell split at spaces.
    static QString CommandArgument(const QStringList& arguments);
    static QString CommandArgument(); // from the running program's arguments
    // The path with each existing component spelt as the file system has it (matched without regard to case).
    static QString LongName(const QString& path);

    // Unchanged when empty or ending with ':' or '/'; otherwise '/' appended.
    static QString AddBackslashShort(const QString& text);
    // Unchanged when empty or ending with '/' or '\'; otherwise '/' appended.
    static QString IncludeBackslash(const QString& text);
    // The byte as eight '0'/'1' characters, most significant bit first.
    static QString BitsText(quint8 value);
    // Pad characters put in front up to width.
    static QString PadLeft(const QString& text, QChar pad, int width);
};
