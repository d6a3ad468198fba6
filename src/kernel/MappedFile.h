#pragma once
// A read-only shared mapping of an open file, for reading large files in place without copying them.
//
// Only bytes below the file's size may be read. When another program shortens the file while it is mapped,
// reading a page past the new end would normally kill the process (SIGBUS); here a process-wide handler puts
// a page of zeros in its place instead and marks the mapping Shortened(), so the owner can report the damage
// as an error. Writes go through the descriptor (pwrite); the mapping sees them, as it shares the file's
// pages.

#include <cstddef>
#include <cstdint>

class TMappedFile {
public:
    TMappedFile() = default;
    ~TMappedFile();
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;

    // Maps the first `length` bytes of fd (at least; the mapping reserves room to grow). False with errno
    // when the mapping fails; an empty length maps nothing and succeeds.
    bool Map(int fd, size_t length);
    // Makes bytes up to `length` readable after the file grew. False with errno on failure (the old mapping
    // stays).
    bool Cover(size_t length);
    void Unmap();
    // Maps the pages of a range that is about to be read all at once, instead of one page fault after
    // another (advice: nothing happens where the system cannot do it).
    void Prefetch(size_t offset, size_t length) const;

    const uint8_t* Data() const { return data_; }
    // Bytes that may be read (what the last Map or Cover asked for).
    size_t Length() const { return length_; }
    // Whether a read ran past the end of the file since the mapping was made (the file was shortened behind
    // the mapping's back). What was read there is zeros.
    bool Shortened() const;

private:
    uint8_t* data_ = nullptr;
    size_t mapped_ = 0;
    size_t length_ = 0;
    int fd_ = -1;
    int slot_ = -1; // entry in the handler's table
};
