/*
 * Creates the shared application once; argc and argv are static because QCoreApplication keeps
 * referring to them.
 */
#include "support/TestApp.h"

QCoreApplication* TestApp()
{
    static int argc = 1;
    static char name[] = "sorva_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return app;
}
