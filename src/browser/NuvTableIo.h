#pragma once
// The caller-ID lookup's work on the rows of a recordings table (a day, a backup day or the archive): a row's
// sound is unpacked from where export finds it, and a number found is written into the row's "TelNo" and
// posted at once (the table is flushed), so the numbers already found survive a lookup that ends early. The
// database window and the benchmark of the lookup both work through this.

#include "browser/Tfrm_SvNuv.h"
#include "pack/RecordExport.h"

#include <functional>

class TPVXDataSource;

// unpackFailed is called for a row whose sound cannot be unpacked (the row is skipped). ds must outlive the io.
TNuvLookupIo NuvTableIo(TPVXDataSource& ds, const TExportPlaces& places, std::function<void()> unpackFailed);
