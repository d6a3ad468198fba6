#pragma once
// The C++ sources (.h and .cpp) below a folder, its subfolders included, sorted by path.

#include <QDirIterator>
#include <QString>
#include <QStringList>

inline QStringList SourceFilesBelow(const QString& folder)
{
    QDirIterator it(folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}
