#include "browser/Tfrm_SvNuv.h"

#include "automation/TServer.h"
#include "config/Cfg.h"
#include "i18n/TDict.h"

#include <QCoreApplication>
#include <QFile>

Tfrm_SvNuv::Tfrm_SvNuv(QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvNuv"), parent) // keeps no settings
{
}

Tfrm_SvNuv::~Tfrm_SvNuv() = default;

QString Tfrm_SvNuv::ScratchFile()
{
    return Cfg.Tmp_Dir + QStringLiteral("NUV_Temp.WAV");
}

QString Tfrm_SvNuv::WaitText()
{
    return Dict().Translate(QStringLiteral("Determining phone number.")) + u'\n'
        + Dict().Translate(QStringLiteral("Please wait")) + u'.';
}

QString Tfrm_SvNuv::NotInstalledText()
{
    return Dict().Translate(
        QStringLiteral("The caller-ID program \"NUV.NuvOLE\" is not installed on this system. Install it with the "
                       "recorder (the program nuv_o, registered by \"Sorva_VX -INST\")."));
}

TNuvLookupEnd Tfrm_SvNuv::LookupRecords(const std::vector<uint32_t>& recNos, const TNuvLookupIo& io)
{
    cancel_ = false;
    running_ = true;
    TNuvLookupEnd end = TNuvLookupEnd::Done;
    for (uint32_t recNo : recNos) {
        const RecordEnd r = LookupRecord(recNo, io);
        // A server that answers at once leaves no pause in which "Cancel" could come: it gets its turn here.
        QCoreApplication::processEvents();
        if (r == RecordEnd::Failed) {
            end = TNuvLookupEnd::NotInstalled;
            break;
        }
        if (r == RecordEnd::Stop || cancel_) {
            end = TNuvLookupEnd::Cancelled;
            break;
        }
    }
    link_.reset();
    bus_.reset();
    QFile::remove(ScratchFile());
    running_ = false;
    return end;
}

Tfrm_SvNuv::RecordEnd Tfrm_SvNuv::LookupRecord(uint32_t recNo, const TNuvLookupIo& io)
{
    const QString scratch = ScratchFile();
    if (!io.Unpack(recNo, scratch))
        return RecordEnd::Next; // the unpacker has said why; the record is skipped
    if (cancel_) {
        QFile::remove(scratch);
        return RecordEnd::Stop;
    }
    if (!link_)
        link_ = std::make_unique<TServer>(ProgID());
    const TAutoObject server = link_->GetObject();
    // A second user of the same server for the whole lookup: the link of each record is still freed after it,
    // but the bus connection under it stays, instead of a new connection and name lookup for every record.
    if (!bus_ && !server.IsNull()) {
        bus_ = std::make_unique<TServer>(ProgID());
        bus_->GetObject();
    }
    TAutoResult r = server.Call(QStringLiteral("Start"), {scratch});
    // Without a running analysis there is nothing to wait for: a lookup that cannot start fails as a whole.
    while (r.Ok()) {
        r = link_->GetObject().Call(QStringLiteral("Busy"));
        if (!r.Ok() || !r.Value().toBool())
            break;
        io.Pause();
    }
    if (r.Ok())
        r = link_->GetObject().Call(QStringLiteral("Number_Get"));
    link_.reset();
    QFile::remove(scratch);
    if (!r.Ok())
        return RecordEnd::Failed;
    const QString number = r.Value().toString().left(TelNoLength);
    if (!number.isEmpty())
        io.WriteTelNo(recNo, number);
    return cancel_ ? RecordEnd::Stop : RecordEnd::Next;
}

void Tfrm_SvNuv::CancelLookup()
{
    if (link_)
        link_->GetObject().Call(QStringLiteral("Stop"));
    cancel_ = true;
}
