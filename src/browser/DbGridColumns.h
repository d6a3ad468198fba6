#pragma once
// The database window's grid columns: StartTime, LenTime, Chanel, TelNo and Comment with their widths,
// alignments and display formats (only Comment may be edited), and the header texts in the current language.

#include "db/TPVXGridModel.h"

#include <vector>

namespace DbGridColumns {

// The five columns; StartTime is shown with StartTimeDisplayFormat of the locale's long time format unless a
// format is given.
std::vector<TColumn> Make(const QString& startTimeFormat = QString());
// "Date   Time", "Length", "Channel", "Ph.No", "Comment" through the dictionary; the column the list is sorted
// by (sortIndex 1..5) carries a leading "^".
QStringList Titles(int sortIndex = 0);
// A channel as the window shows it: its number, then its title from the main window when the user gave it one
// ("3 Dispatch"); the number alone without a main window, a title, or with the default title ("Channel-3").
QString ChannelLabel(int channel);
// The field a sort index orders by: 0 none (record order), 1 "StartTime", 2 "LenTime", 3 "Chanel", 4 "TelNo",
// 5 "Comment"; anything else none.
QString SortField(int sortIndex);

} // namespace DbGridColumns
