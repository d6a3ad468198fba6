#pragma once
// The text forms of a table of cells that the commands print: aligned columns, CSV, and one-line values.

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// A value as one line of text: line breaks, tabs and other control characters escaped, and the backslash
// itself, so that the escapes read back unambiguously.
QString ToolOneLine(const QString& text);
// Rows of cells as CSV (a cell with a comma or a quote in quotes, its quotes doubled; CRLF line ends).
QString ToolCsvText(const QList<QStringList>& table);
// Columns padded to their widest cell, two spaces apart (as many columns as the first row has).
QString ToolAlignedText(const QList<QStringList>& table);

// The same one row at a time, for output that is written as it is made: a row's CSV line appended to `out`;
// the column widths grown by a row (sized to the first row beforehand); a row's aligned line appended to `out`.
void ToolAppendCsvLine(QString& out, const QStringList& row);
void ToolWidenColumns(std::vector<qsizetype>& widths, const QStringList& row);
void ToolAppendAlignedLine(QString& out, const QStringList& row, const std::vector<qsizetype>& widths);
