#pragma once
// The text forms of a table of cells that the commands print: aligned columns, CSV, and one-line values.

#include <QList>
#include <QString>
#include <QStringList>

// A value as one line of text: line breaks, tabs and other control characters escaped, and the backslash
// itself, so that the escapes read back unambiguously.
QString ToolOneLine(const QString& text);
// Rows of cells as CSV (a cell with a comma or a quote in quotes, its quotes doubled; CRLF line ends).
QString ToolCsvText(const QList<QStringList>& table);
// Columns padded to their widest cell, two spaces apart.
QString ToolAlignedText(const QList<QStringList>& table);
