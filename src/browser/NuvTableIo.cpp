#include "browser/NuvTableIo.h"

#include "db/DbErrors.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"
#include "kernel/Kernel.h"

#include <QScopeGuard>

#include <utility>

TNuvLookupIo NuvTableIo(TPVXDataSource& ds, const TExportPlaces& places, std::function<void()> unpackFailed)
{
    TNuvLookupIo io;
    io.Unpack = [&ds, places, unpackFailed = std::move(unpackFailed)](uint32_t recNo, const QString& wav) {
        TExportRow row;
        try {
            DataLock lock(ds.Mutex());
            ds.LoadRecord(recNo);
            row = ReadExportRow(ds.StoredFields());
        } catch (const EDbError&) {
            return false;
        }
        const TExportSource source = ExportSourceOf(row, places);
        if (source.ok && UnpackToWav(source, wav).ok)
            return true;
        if (unpackFailed)
            unpackFailed();
        return false;
    };
    io.WriteTelNo = [&ds](uint32_t recNo, const QString& telNo) {
        try {
            DataLock lock(ds.Mutex());
            TTableFields& f = ds.StoredFields();
            const auto restore = qScopeGuard([&f, autoWrite = f.AutoWrite] { f.AutoWrite = autoWrite; });
            f.AutoWrite = false;
            ds.LoadRecord(recNo);
            if (TField* field = f.FieldByName(QStringLiteral("TelNo")))
                field->SetValue(TVariant(telNo));
            ds.WriteRecord(recNo, f.Buffer);
            ds.Flush();
        } catch (const EDbError&) {
            // A table that cannot be written (read-only, client mode) keeps its number; the lookup goes on.
        }
    };
    io.Pause = [] { PauseWithMessages(Tfrm_SvNuv::PollMs); };
    return io;
}
