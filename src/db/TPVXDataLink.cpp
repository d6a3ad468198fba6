/*
 * Passes a table cursor's active state on to a viewer, where a null cursor counts as inactive.
 */
#include "db/TPVXDataLink.h"

#include "db/TPVXTable.h"

void TPVXDataLink::TableChanged()
{
    m_active = m_table && m_table->Active();
    ActiveChanged();
}

void TPVXDataLink::SetTable(TPVXTable* table)
{
    m_table = table;
    TableChanged();
}

void TPVXDataLink::SetActive(bool active)
{
    m_active = active;
    ActiveChanged();
}
