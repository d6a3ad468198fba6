#pragma once
// How the process's heap treats freed memory.

// For a process that runs for a long time and opens the same kinds of tables and buffers again and again:
// memory it freed stays with the process for the next use instead of going back to the system at once, so
// reopening a table does not pay a page fault per page again (on virtual machines a fault is dear). Blocks
// up to 32 MiB come from the heap, and the heap gives memory back only above 128 MiB of free space at its top.
// Call once, early in main().
void KeepFreedMemoryForReuse();
