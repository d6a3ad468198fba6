// Not a test: pictures of the caller-ID lookup's message window and of its "not installed" message, in the
// language asked for ("callerid-wait-<lang>.png", "callerid-notinstalled-<lang>.png"). scripts/screenshots runs it.

#include "browser/ui/TLookupWindow.h"
#include "i18n/TDict.h"
#include "support/gui/ShotSession.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    const TShotSession session(argc, argv, "sorva_calleridshots");
    if (!session.Ok())
        return 2;

    const struct {
        const char* name;
        std::unique_ptr<QMessageBox> box;
    } shots[] = {
        {"callerid-wait", NewLookupMessageWindow(nullptr)},
        {"callerid-notinstalled", NewNotInstalledMessage(nullptr)},
    };
    for (const auto& s : shots) {
        s.box->show();
        QApplication::processEvents();
        if (!session.Save(*s.box, QString::fromLatin1(s.name)))
            return 1;
        s.box->close();
    }
    return 0;
}
