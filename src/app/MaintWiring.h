#pragma once
// The maintenance windows' cores meet the database window: its client mode, status line and view, its backup
// and archive modes (their data sources), and its "Do BackUp", "Send to archive" and "Statistics" actions.

class Tfrm_SvDbGr;
class Tfrm_SvBkUp;
class Tfrm_SvArc;
class Tfrm_SvDBRev;
class Tfrm_SvStat;

void WireMaintenance(Tfrm_SvDbGr* dbGr, Tfrm_SvBkUp* bkUp, Tfrm_SvArc* arc, Tfrm_SvDBRev* rev, Tfrm_SvStat* stat);
