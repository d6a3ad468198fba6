#pragma once
// A fixed-size file header kept in memory and written to the front of a file.

#include <QByteArray>
#include <QString>

class TAbstrHeader {
public:
    // Allocates headerSize bytes; reads them from the file when it exists and is long enough, else InitDefault.
    // Subclasses call Init() at the end of their constructor (a base constructor cannot reach their InitDefault).
    TAbstrHeader(const QString& fileName, int headerSize);
    virtual ~TAbstrHeader();

    // Sets the default header.
    virtual void InitDefault();
    // Writes the header at offset 0 of FileName, creating the file when missing; the bytes after it stay.
    bool Save();
    // Sets FileName; with replace an existing file is deleted first; then Save.
    bool SaveAs(const QString& fileName, bool replace);

    QString FileName;
    int HeaderSize = 0;
    QByteArray Header;

protected:
    void Init();
};
