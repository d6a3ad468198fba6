#pragma once
// The system's text for an error number, for messages and journal lines ("No space left on device").

#include <QString>

// The text of error number `error` (an errno value) in the locale's encoding; an unknown number gives a text
// naming it. Safe on any thread: unlike std::strerror it never shares a buffer between threads.
QString ErrnoText(int error);
