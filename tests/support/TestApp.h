#pragma once
// One application object for a whole test program whose tests need an event loop (queued hand-overs between
// threads), made on first use; the one that exists already when the program made its own.

#include <QCoreApplication>

QCoreApplication* TestApp();
