// The recorder's entry point (the application assembly in src/app does the work).
#include "shell/kernel/Version.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("%s\n", ProgramVersionText().toUtf8().constData());
    return 0;
}
