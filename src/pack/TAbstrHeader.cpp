/*
 * Keeps the first HeaderSize bytes of a file in memory: Init reads them, or calls InitDefault when
 * the file is missing or cannot be read, and Save writes them back.
 */
#include "pack/TAbstrHeader.h"

#include "kernel/RingFile.h"
#include "kernel/TCFile.h"

#include <QFileInfo>

TAbstrHeader::TAbstrHeader(const QString& fileName, int headerSize)
    : FileName(fileName)
    , HeaderSize(headerSize)
    , Header(headerSize, '\0')
{
}

TAbstrHeader::~TAbstrHeader() = default;

void TAbstrHeader::Init()
{
    const QFileInfo info(FileName);
    if (!FileName.isEmpty() && info.isFile() && ReadRange64(FileName, Header.data(), HeaderSize, 0))
        return;
    InitDefault();
}

void TAbstrHeader::InitDefault()
{
    // Only the name changes here, so a Save after this goes to a file called DEFAULT.
    FileName = QStringLiteral("DEFAULT");
}

bool TAbstrHeader::Save()
{
    return WriteRange64(FileName, Header.constData(), HeaderSize, false, 0);
}

bool TAbstrHeader::SaveAs(const QString& fileName, bool replace)
{
    FileName = fileName;
    if (replace && QFileInfo::exists(fileName))
        TCFile::RemoveFile(fileName);
    return Save();
}
