// sorvactl devices: the capture devices with their numbers and names, and the virtual cards of a
// configuration file.

#include "tools/ToolCommand.h"

#include "platform/AppPaths.h"
#include "platform/audio/AlsaDevices.h"
#include "platform/audio/TWavFileDevice.h"
#include "kernel/Channels.h"
#include "kernel/TZnIniFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

int run(const QStringList& args)
{
    const ToolArgs parsed = ParseToolArgs(args, {QStringLiteral("--config")});
    if (!parsed.operands.isEmpty()) {
        ToolError(QStringLiteral("devices: unexpected argument \"%1\" (see sorvactl devices --help)")
                      .arg(parsed.operands[0]));
        return ToolBadUsage;
    }
    QString configFile = parsed.values.value(QStringLiteral("--config"));
    if (parsed.values.contains(QStringLiteral("--config"))) {
        // A file named on the command line must be there: defaults would hide a mistyped name.
        if (configFile.isEmpty()) {
            ToolError(QStringLiteral("devices: --config needs a file name"));
            return ToolBadUsage;
        }
        const QFileInfo named(configFile);
        if (!named.exists()) {
            ToolError(QStringLiteral("devices: the configuration file \"%1\" does not exist").arg(configFile));
            return ToolBadData;
        }
        if (!named.isFile()) {
            ToolError(QStringLiteral("devices: \"%1\" is not a regular file").arg(configFile));
            return ToolBadData;
        }
    } else {
        configFile = AppPaths::AppHome() + QStringLiteral("Sorva_VX.CFQ");
    }

    const QList<TCaptureDeviceInfo> devices = CaptureDevices();
    ToolOut(QStringLiteral("Capture devices: %1\n").arg(devices.size()));
    for (int k = 0; k < devices.size(); ++k) {
        const TCaptureDeviceInfo& d = devices.at(k);
        ToolOut(QStringLiteral("  %1  %2  (%3%4)\n")
                    .arg(k)
                    .arg(d.name, d.pcmName, d.stereo ? QString() : QStringLiteral(", mono only")));
    }

    bool badFile = false;
    const bool haveConfig = QFileInfo(configFile).isFile();
    ToolOut(haveConfig ? QStringLiteral("Card slots of %1:\n").arg(configFile)
                       : QStringLiteral("Card slots (no configuration file %1, defaults):\n").arg(configFile));
    const TZnIniFile ini(configFile);
    const QString section = QStringLiteral("Cfg.VX");
    for (int k = 0; k < CardSlots; ++k) {
        const QString file =
            haveConfig ? ini.ReadString(section, QStringLiteral("DevFile%1").arg(k), QString()).trimmed() : QString();
        const int slotChannels = 2 * k + 1;
        if (file.isEmpty()) {
            const int id = haveConfig ? ini.ReadInteger(section, QStringLiteral("DevID%1").arg(k), k) : k;
            const QString name =
                id >= 0 && id < devices.size() ? devices.at(id).name : QStringLiteral("no such device");
            ToolOut(QStringLiteral("  slot %1 (channels %2, %3): device %4  %5\n")
                        .arg(k)
                        .arg(slotChannels)
                        .arg(slotChannels + 1)
                        .arg(id)
                        .arg(name));
            continue;
        }
        const QString path = QDir::isAbsolutePath(file) ? file : AppPaths::AppHome() + file;
        const bool realTime = ini.ReadInteger(section, QStringLiteral("DevFileSpeed%1").arg(k), 1) != 0;
        const bool loop = ini.ReadBool(section, QStringLiteral("DevFileLoop%1").arg(k), false);
        const TSoundFileInfo info = SoundFileInfo(path);
        QString state;
        if (info.ok)
            state = QStringLiteral("%1 channel(s), %2 Hz, %3 s")
                        .arg(info.channels)
                        .arg(info.sampleRate)
                        .arg(double(info.frames) / info.sampleRate, 0, 'f', 1);
        else {
            state = QStringLiteral("UNUSABLE: ") + info.error;
            badFile = true;
        }
        ToolOut(QStringLiteral("  slot %1 (channels %2, %3): virtual card %4  [%5%6]  %7\n")
                    .arg(k)
                    .arg(slotChannels)
                    .arg(slotChannels + 1)
                    .arg(path, realTime ? QStringLiteral("real time") : QStringLiteral("fast"),
                         loop ? QStringLiteral(", loop") : QString(), state));
    }
    return badFile ? ToolBadData : ToolOk;
}

// The variable exists for its initialiser: it calls RegisterToolCommand during static
// initialisation, so no other code has to name run().
const bool registered = RegisterToolCommand(
    {QStringLiteral("devices"), QStringLiteral("list capture devices and the configured virtual cards"),
     QStringLiteral("Usage: sorvactl devices [--config FILE]\n"
                    "Lists the capture devices by number (the \"DevID\" + slot values of section \"Cfg.VX\")\n"
                    "and the card slots of the configuration file (default: the application home's\n"
                    "Sorva_VX.CFQ): the device each slot uses, or its virtual card (\"DevFile\" + slot) with\n"
                    "its pace (\"DevFileSpeed\": 1 real time, 0 fast) and loop (\"DevFileLoop\").\n"
                    "Exit code 1 when a virtual card's file cannot be used or the file named by --config\n"
                    "does not exist (a missing default file gives the defaults).\n"),
     run});

} // namespace
