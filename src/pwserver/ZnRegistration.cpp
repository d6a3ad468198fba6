#include "pwserver/ZnRegistration.h"

#include "platform/files/SafeFile.h"
#include "pwserver/ZnInterfaceXml.h"

#include <QDir>
#include <QFile>

namespace ZnRegistration {

namespace {

struct ClassEntry {
    const char* busName;
    const char* className;
    const char* interfaceName;
    const char* introspection;
};

// Activation files are named after the bus name, interface files after the interface name;
// className becomes the last word of the command line.
const ClassEntry kClasses[] = {
    {"zn_o.Main", "Main", "zn_o.IMain", ZN_O_IMAIN_XML},
    {"zn_o.PavexSrv", "PavexSrv", "zn_o.IPavexSrv", ZN_O_IPAVEXSRV_XML},
};

} // namespace

QString InterfaceFileText(const char* introspection)
{
    return QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
                          " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
                          "<node>\n")
        + QString::fromUtf8(introspection) + QStringLiteral("</node>\n");
}

bool WriteFile(const QString& path, const QString& text, QString* error)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("cannot create the folder of ") + path;
        return false;
    }
    // The activation file is generated whole: a link placed at its name is replaced, its target never touched.
    QString why;
    if (!TReplaceFile::WriteWhole(path, text.toUtf8(), TReplaceFile::LinkRule::ReplaceLink, &why)) {
        *error = QStringLiteral("cannot write ") + path + QStringLiteral(": ") + why;
        return false;
    }
    return true;
}

QString DataHome()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset, empty or relative value falls back to .local/share in the home folder, since the
    // XDG rules have relative paths ignored.
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        home = QDir::homePath() + QStringLiteral("/.local/share");
    // The callers append their folder directly, so "/data" has to become "/data/".
    if (!home.endsWith(u'/'))
        home += u'/';
    return home;
}

QString ServiceDir()
{
    return DataHome() + QStringLiteral("dbus-1/services/");
}

QString InterfaceDir()
{
    return DataHome() + QStringLiteral("dbus-1/interfaces/");
}

QStringList RegisteredFiles()
{
    QStringList files;
    for (const ClassEntry& c : kClasses) {
        files << ServiceDir() + QString::fromUtf8(c.busName) + QStringLiteral(".service");
        files << InterfaceDir() + QString::fromUtf8(c.interfaceName) + QStringLiteral(".xml");
    }
    return files;
}

QString QuoteExecWord(const QString& word)
{
    // Inside single quotes nothing is special; a single quote itself closes, escapes and reopens.
    QString quoted = word;
    // For example, /opt/it's/srv becomes '/opt/it'\''s/srv', which a shell reads back as one word.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString ServiceFileText(const QString& busName, const QString& exePath, const QString& className)
{
    // The bus reads the value as a key-file string first (where a backslash escapes), then splits it into
    // words like a shell.
    QString exec = QuoteExecWord(exePath) + QStringLiteral(" /AUTOMATION ") + className;
    // Doubling comes after the quoting, in reverse of the reading order: '\'' is written as '\\'',
    // the key-file step turns it back into '\'' and the word splitting then yields the single
    // quote.
    exec.replace(u'\\', QStringLiteral("\\\\"));
    return QStringLiteral("[D-BUS Service]\nName=") + busName + QStringLiteral("\nExec=") + exec + u'\n';
}

bool ExecPathUsable(const QString& exePath, QString* error)
{
    // A line break would end the Exec line early and turn the rest of the path into a line of its
    // own, which quoting cannot prevent.
    if (exePath.isEmpty() || exePath.contains(u'\n') || exePath.contains(u'\r') || exePath.contains(QChar(0))) {
        *error = QStringLiteral("the server's path cannot be written into an activation file");
        return false;
    }
    return true;
}

bool Register(const QString& exePath, QString* error)
{
    if (!ExecPathUsable(exePath, error))
        return false;
    // The first failure ends the loop and leaves the files written so far in place; Unregister
    // covers those too, as it skips the ones that do not exist.
    for (const ClassEntry& c : kClasses) {
        const QString bus = QString::fromUtf8(c.busName);
        if (!WriteFile(ServiceDir() + bus + QStringLiteral(".service"),
                       ServiceFileText(bus, exePath, QString::fromUtf8(c.className)), error))
            return false;
        if (!WriteFile(InterfaceDir() + QString::fromUtf8(c.interfaceName) + QStringLiteral(".xml"),
                       InterfaceFileText(c.introspection), error))
            return false;
    }
    return true;
}

bool RemoveFiles(const QStringList& paths, QString* error)
{
    bool ok = true;
    for (const QString& path : paths) {
        // A file that is already gone counts as removed. After a failure the loop still tries the
        // rest, so *error names the last file that could not be removed.
        if (QFile::exists(path) && !QFile::remove(path)) {
            *error = QStringLiteral("cannot remove ") + path;
            ok = false;
        }
    }
    return ok;
}

bool Unregister(QString* error)
{
    return RemoveFiles(RegisteredFiles(), error);
}

} // namespace ZnRegistration
