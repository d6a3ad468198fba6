#pragma once
// Whole-range reads and writes at a file position on an open descriptor: short transfers are continued and
// interrupted calls retried. On failure errno tells why (EIO when the file ended or no progress was made).

#include <cstddef>
#include <cstdint>

bool ReadAllAt(int fd, void* buffer, size_t count, int64_t position);
bool WriteAllAt(int fd, const void* buffer, size_t count, int64_t position);
