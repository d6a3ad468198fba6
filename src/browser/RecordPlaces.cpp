#include "browser/RecordPlaces.h"

#include "browser/Tfrm_SvDbGr.h"
#include "db/TPVXDataSource.h"

TExportPlaces ExportPlacesOf(const Tfrm_SvDbGr& database, const TPVXDataSource& ds,
                             const std::function<qint64(int channel)>& ringWritePos,
                             const std::function<QString()>& archiveFolder)
{
    TExportPlaces places;
    places.dbMode = database.DbMode;
    places.tableFolder = ds.DatabaseName();
    if (!places.tableFolder.endsWith(QLatin1Char('/')))
        places.tableFolder += QLatin1Char('/');
    places.archiveFolder = archiveFolder ? archiveFolder() : QString();
    if (!database.ClientMode)
        places.ringWritePos = ringWritePos;
    return places;
}
