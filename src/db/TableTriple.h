#pragma once
// A table handled as its three files: the table ".cds", its record map ".dnx" and the pack-state snapshot
// ".PAR", copied and deleted together.

#include <QString>
#include <QtGlobal>

namespace TableTriple {

// The table name without folder and extension.
QString BaseName(const QString& tableName);
// Copies the three files (".dnx", ".cds", ".PAR" in this order) from one folder and base name to another,
// creating the destination folder and replacing existing files; each file arrives whole (copied under a
// temporary name, then renamed). A missing source file is skipped. A table that a writer changes meanwhile
// is copied again until the copy is of one moment (false when it never is within about a second). True when
// every present file was copied.
bool Copy(const QString& sourceFolder, const QString& sourceTable, const QString& destFolder, const QString& destTable);
// Deletes the three files; missing ones are ignored.
void Delete(const QString& folder, const QString& tableName);
// 0 when folder + tableName does not exist, else the sum of the three files' sizes.
qint64 Size(const QString& folder, const QString& tableName);

} // namespace TableTriple
