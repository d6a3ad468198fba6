#pragma once
// Where the rows the database window shows have their sound, for everything that reads it (export, "Play",
// the caller-ID lookup).

#include "pack/RecordExport.h"

#include <QString>
#include <QtGlobal>

#include <functional>

class TPVXDataSource;
class Tfrm_SvDbGr;

// The places of the rows of the table the database window shows (data source ds): the window's database
// mode, the table's folder (with its trailing '/'), the archive's sound file folder and, outside client mode,
// the rings' pack positions (in client mode the rings are the server's: their positions are not known here).
// ringWritePos: a channel's next pack position in its ring (1024-byte records), or -1 when unknown.
TExportPlaces ExportPlacesOf(const Tfrm_SvDbGr& database, const TPVXDataSource& ds,
                             const std::function<qint64(int channel)>& ringWritePos,
                             const std::function<QString()>& archiveFolder);
