// sorvactl callerid: the telephone number signalled at the start of a WAV file (DTMF digits or an FSK
// caller-ID message), found by the same decoder the caller-ID server uses.

#include "callerid/CallerIdFile.h"
#include "tools/ToolCommand.h"

namespace {

int runCallerId(const QStringList& args)
{
    const ToolArgs parsed = ParseToolArgs(args, {QStringLiteral("--format")});
    const QString format = parsed.values.value(QStringLiteral("--format"), QStringLiteral("text"));
    if (parsed.operands.size() != 1 || (format != QLatin1String("text") && format != QLatin1String("json")))
        throw ToolUsageError{QStringLiteral("usage: sorvactl callerid IN.wav [--format text|json]")};
    TCallerId id;
    QString error;
    if (!CallerIdFile::Decode(parsed.operands.first(), &id, &error)) {
        ToolError(error);
        return ToolBadData;
    }
    if (format == QLatin1String("json")) {
        ToolOut(CallerIdJson(id) + u'\n');
        return ToolOk;
    }
    // The number alone on the first line (empty when none), then what else the signalling said.
    QString text = id.number + u'\n';
    if (id.Found()) {
        const QString standard = CallerIdStandardText(id.kind);
        text += QStringLiteral("kind: ") + CallerIdKindText(id.kind)
            + (standard.isEmpty() ? QString() : QStringLiteral(" (") + standard + u')') + u'\n';
        if (!id.date.isEmpty())
            text += QStringLiteral("date: ") + id.date + QStringLiteral("\ntime: ") + id.time + u'\n';
        if (!id.name.isEmpty())
            text += QStringLiteral("name: ") + id.name + u'\n';
        if (id.withheld)
            text += QStringLiteral("number withheld\n");
    }
    ToolOut(text);
    return ToolOk;
}

// The registration happens as a side effect of initialising this constant at program start.
const bool callerIdRegistered = RegisterToolCommand(
    {QStringLiteral("callerid"), QStringLiteral("print the telephone number signalled at the start of a WAV file"),
     QStringLiteral("Usage: sorvactl callerid IN.wav [--format text|json]\n\n"
                    "Decodes the first 20 seconds of IN.wav (any WAV file) for DTMF digits and FSK caller-ID\n"
                    "messages (Bell 202 and V.23, single and multiple data message format).\n"
                    "text (default): the number on the first line (an empty line when none), then the kind,\n"
                    "                date, time and name when known.\n"
                    "json:           one object with number, kind (DTMF, FSK or empty), standard (Bell 202,\n"
                    "                V.23 or empty), date (MM-DD), time (HH:MM), name and withheld.\n"
                    "Exit code 0 also when nothing is found; 1 when the file cannot be read.\n"),
     runCallerId});

} // namespace
