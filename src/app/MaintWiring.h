#pragma once
// The maintenance windows' cores meet the database window: its client mode, status line and view, its backup
// and archive modes (their data sources), and its "Do BackUp", "Send to archive" and "Statistics" actions.

#include "browser/Tfrm_SvDbGr.h"

#include <memory>
#include <vector>

class Tfrm_SvBkUp;
class Tfrm_SvArc;
class Tfrm_SvDBRev;
class Tfrm_SvStat;

// The works given to the database window ("Do BackUp", "Send to archive", "Statistics"), provided while the
// caller keeps them.
using TDbGrWorks = std::vector<std::unique_ptr<TDbGrWorkFn>>;
[[nodiscard]] TDbGrWorks WireMaintenance(Tfrm_SvDbGr* dbGr, Tfrm_SvBkUp* bkUp, Tfrm_SvArc* arc, Tfrm_SvDBRev* rev,
                                         Tfrm_SvStat* stat);
