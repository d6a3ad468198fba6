#pragma once
// A folder on a volume that can be made full, for tests of writes that fail for want of room.
//
// As root (CI) it is a small tmpfs mounted at a temporary folder, and Fill() takes the room that is left, so the
// next write fails with ENOSPC as on a real full disk. Elsewhere the folder is an ordinary temporary one and
// Fill() lowers this process's file-size limit to the files' present sizes instead, so a write that would grow
// any file fails with EFBIG (SIGXFSZ is ignored meanwhile). Release() (or the destructor) gives the room back.

#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>

class TFullVolume {
public:
    explicit TFullVolume(qint64 bytes = 1 << 20);
    ~TFullVolume();
    TFullVolume(const TFullVolume&) = delete;
    TFullVolume& operator=(const TFullVolume&) = delete;

    bool Valid() const { return dir_.isValid(); }
    // The folder, ending with '/'.
    QString Path() const { return dir_.path() + QLatin1Char('/'); }
    bool IsTmpfs() const { return mounted_; }
    void Fill();
    void Release();

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    bool limited_ = false;
    struct rlimit saved_ {};
    void (*savedXfsz_)(int) = nullptr;
};
