#include "db/TPVXDataLink.h"

#include "db/TPVXTable.h"

void TPVXDataLink::TableChanged()
{
    active_ = table_ && table_->Active();
    ActiveChanged();
}

void TPVXDataLink::SetTable(TPVXTable* table)
{
    table_ = table;
    TableChanged();
}

void TPVXDataLink::SetActive(bool active)
{
    active_ = active;
    ActiveChanged();
}
