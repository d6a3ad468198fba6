#pragma once
// Tfrm_SvNuv: the caller-ID lookup. For each chosen record it unpacks the sound into a scratch WAV file,
// hands that file to the caller-ID server "NUV.NuvOLE" (Start, then Busy until false, then Number_Get),
// and writes a non-empty answer into the record's "TelNo". The link to the server is made for each record
// and freed after it (the bus connection under it is kept for the whole lookup). "Cancel" sends Stop to a
// running analysis and ends the lookup after the current record; pending events are dispatched after every
// record, so "Cancel" gets its turn even when the server answers without a pause.
// The work on records (unpack, write) and the pause while the server is busy come from the caller, so the
// lookup runs the same way in the window and in the tests.

#include "config/TWindowCore.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TServer;

enum class TNuvLookupEnd {
    Done, // every record was looked at
    Cancelled, // "Cancel" ended it after the record it came in
    NotInstalled, // the caller-ID server could not be reached or failed
};

struct TNuvLookupIo {
    // Unpacks the record's sound into wavFile; false (the record is skipped) when it cannot.
    std::function<bool(uint32_t recNo, const QString& wavFile)> Unpack;
    // Writes the number into the record's "TelNo" and posts it.
    std::function<void(uint32_t recNo, const QString& telNo)> WriteTelNo;
    // One pause of about PollMs while the server is busy, keeping the windows responsive ("Cancel").
    std::function<void()> Pause;
};

class Tfrm_SvNuv : public TWindowCore, public TOneInstance<Tfrm_SvNuv> {
    Q_OBJECT
public:
    static constexpr int PollMs = 200;
    static constexpr int TelNoLength = 16; // the width of "TelNo"

    explicit Tfrm_SvNuv(QObject* parent = nullptr);
    ~Tfrm_SvNuv() override;

    // The program identifier of the caller-ID server.
    static QString ProgID() { return QStringLiteral("NUV.NuvOLE"); }
    // The scratch file: Tmp_Dir + "NUV_Temp.WAV".
    static QString ScratchFile();

    // Looks up the records in the given order. Running() is true meanwhile.
    TNuvLookupEnd LookupRecords(const std::vector<uint32_t>& recNos, const TNuvLookupIo& io);
    // "Cancel": Stop to the server when linked, and no further record.
    void CancelLookup();
    bool Running() const { return running_; }

    // Texts of the lookup (translated).
    static QString WaitText(); // "Determining phone number." + line break + "Please wait."
    static QString NotInstalledText(); // the caller-ID server is not installed

private:
    enum class RecordEnd { Next, Stop, Failed };
    RecordEnd LookupRecord(uint32_t recNo, const TNuvLookupIo& io);

    std::unique_ptr<TServer> link_;
    std::unique_ptr<TServer> bus_; // holds the bus connection to the server from the first record to the end
    bool cancel_ = false;
    bool running_ = false;
};
