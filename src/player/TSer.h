#pragma once
// TSer: the play series. Either the sound files of a folder, found for each mask in turn ("*.WAV", then
// "*.MP3", case-insensitive, each mask's files in name order), or recordings taken straight from their packed
// rings in the order given.

#include "player/TPackedRecordSource.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TSerItem {
    QString file; // a sound file; empty for a packed recording
    TPackedRecord record; // the recording when file is empty
    bool IsFile() const { return !file.isEmpty(); }
};

class TSer {
public:
    // The files of the folder for the masks; the folder is kept with a trailing separator.
    void Build(const QString& folder, const QStringList& masks = {QStringLiteral("*.WAV"), QStringLiteral("*.MP3")});
    void Build(const QList<TPackedRecord>& records);
    void Clear();

    QString Folder() const { return folder_; }
    int Count() const { return int(items_.size()); }
    const TSerItem& Item(int index) const { return items_.at(index); }
    // Drops an item (a file that could not be played and was deleted).
    void Remove(int index) { items_.removeAt(index); }

private:
    QString folder_;
    QList<TSerItem> items_;
};
