#pragma once
// The numbers of the recordings rows that the maintenance runs work with, read straight from the record images
// of an open table (no cursor, no filter): one pass over the record map instead of one filtered view per
// channel. Map order is the order rows were added, which for one channel is the order of packing.

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <vector>

class TPVXDataSource;

struct TRecordRow {
    uint32_t recNo = 0;
    int channel = 0;
    double startTime = 0; // OLE date
    double lenTime = 0; // fraction of a day
    qint64 startPos = 0; // 1024-byte ring records
    qint64 lenPos = 0;
};

// The live rows of an open recordings table in record map order. EDbError when the table cannot be read.
std::vector<TRecordRow> ReadRecordRows(TPVXDataSource& ds);

// Opens folder + tableName for reading (the recordings definitions) and reads its rows; false with the reason
// when the table does not open. A missing table is no error: false with an empty reason.
bool ReadTableRows(const QString& folder, const QString& tableName, std::vector<TRecordRow>& rows, QString* error);
