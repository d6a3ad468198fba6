/*
 * Runs one decode at a time on a worker thread and lets bus callers poll for its outcome. FLock
 * guards the busy flag and the result, which the worker sets together before it wakes a waiting
 * Busy. FStop is how a running decode is asked to end early.
 */
#include "cidserver/NuvOLE.h"

#include "callerid/CallerIdFile.h"

#include <QDBusMessage>

#include <cstdio>

NuvOLE::NuvOLE(QObject* parent)
    : QObject(parent)
{
}

NuvOLE::~NuvOLE()
{
    EndWorker();
}

void NuvOLE::NoteCaller()
{
    if (calledFromDBus())
        Q_EMIT Called(message().service());
}

// The flag is lowered only after the join: lowering it sooner could let the old worker miss the
// request, and leaving it raised would stop the next one.
void NuvOLE::EndWorker()
{
    FStop = true;
    if (FWorker.joinable())
        FWorker.join();
    FStop = false;
}

TCallerId NuvOLE::LastResult() const
{
    std::lock_guard lock(FLock);
    return FResult;
}

void NuvOLE::Start(const QString& FileName)
{
    NoteCaller();
    EndWorker();
    {
        std::lock_guard lock(FLock);
        FResult = TCallerId();
        // Busy is true from the moment Start returns, so a caller's first Busy never sees a finished "nothing".
        FBusy = true;
    }
    FWorker = std::thread([this, FileName] {
        TCallerId id;
        QString error;
        if (!CallerIdFile::Decode(FileName, &id, &error, &FStop))
            std::fprintf(stderr, "nuv_o: %s\n", error.toLocal8Bit().constData());
        {
            std::lock_guard lock(FLock);
            FResult = id;
            FBusy = false;
        }
        FEnded.notify_all();
    });
}

bool NuvOLE::Busy()
{
    NoteCaller();
    std::unique_lock lock(FLock);
    FEnded.wait_for(lock, std::chrono::milliseconds(kBusyWaitMs), [this] { return !FBusy; });
    return FBusy;
}

QString NuvOLE::Number_Get()
{
    NoteCaller();
    std::lock_guard lock(FLock);
    return FResult.number;
}

void NuvOLE::Stop()
{
    NoteCaller();
    EndWorker();
}

void NuvOLE::CheckLink()
{
    NoteCaller();
}
