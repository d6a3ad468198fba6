#pragma once
// A file or folder made read-only for a while, for tests of writes that are refused.
//
// As root (CI) the path is bind-mounted over itself read-only, so every write under it fails with EROFS whoever
// writes (permission bits do not stop root). Elsewhere the write permission bits are taken away instead, so
// writes fail with EACCES. Release() (or the destructor) gives the right back.

#include <QString>

#include <sys/types.h>

class TReadOnlyPath {
public:
    explicit TReadOnlyPath(const QString& path);
    ~TReadOnlyPath();
    TReadOnlyPath(const TReadOnlyPath&) = delete;
    TReadOnlyPath& operator=(const TReadOnlyPath&) = delete;

    // Whether the path is read-only now.
    bool Active() const { return mounted_ || chmodded_; }
    void Release();

private:
    QString path_;
    bool mounted_ = false;
    bool chmodded_ = false;
    mode_t mode_ = 0;
};
