#pragma once
// The settings record `Cfg` in the configuration store: a dispatcher of its own, with no window and no bounds,
// that sets the record's defaults and loads and saves it with every load and save of all windows (its
// sections and keys: Cfg.cpp). The program makes it right before the database window, so the record is read
// and written at the same point of a load or save as when that window carried it.

#include "config/TWindowCore.h"

#include <QObject>

class TRegDisp;
class TRegMaster;

class TCfgRecord final : public QObject, public TCfgHandlers {
    Q_OBJECT
public:
    // Registers with the master (the store's own unless given).
    explicit TCfgRecord(QObject* parent = nullptr, TRegMaster* master = nullptr);
    TRegDisp& RegDisp() const { return *regDisp_; }

    void CfgDflt() override;
    void CfgLoad(TRegDisp* sender) override;
    void CfgSave(TRegDisp* sender) override;

private:
    TRegDisp* regDisp_;
};
