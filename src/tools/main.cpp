// sorvactl: the command-line tool for administrators and scripts.

#include "ToolCommand.h"
#include "kernel/Version.h"

#include <QCoreApplication>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

std::vector<ToolCommand>& commandTable()
{
    static std::vector<ToolCommand> table;
    return table;
}

bool RegisterToolCommand(ToolCommand command)
{
    commandTable().push_back(std::move(command));
    return true;
}

const std::vector<ToolCommand>& ToolCommands()
{
    auto& t = commandTable();
    std::sort(t.begin(), t.end(), [](const ToolCommand& a, const ToolCommand& b) { return a.name < b.name; });
    return t;
}

void ToolError(const QString& text)
{
    std::fprintf(stderr, "sorvactl: %s\n", text.toUtf8().constData());
}

void ToolOut(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

ToolArgs ParseToolArgs(const QStringList& args, const QStringList& valued, const QStringList& flags)
{
    ToolArgs out;
    bool optionsEnd = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!optionsEnd && a == QLatin1String("--")) {
            optionsEnd = true;
        } else if (!optionsEnd && a.startsWith(QLatin1Char('-'))) {
            if (flags.contains(a)) {
                out.flags.insert(a);
            } else if (valued.contains(a)) {
                if (i + 1 >= args.size())
                    throw ToolUsageError{QStringLiteral("option %1 needs a value").arg(a)};
                out.values[a] = args[++i];
            } else {
                throw ToolUsageError{
                    QStringLiteral("unknown option \"%1\" (a file whose name starts with '-' goes after \"--\")")
                        .arg(a)};
            }
        } else if (a.isEmpty()) {
            throw ToolUsageError{QStringLiteral("an empty argument is no file name and no value")};
        } else {
            out.operands << a;
        }
    }
    return out;
}

bool AsksForHelp(const QStringList& args)
{
    for (const QString& a : args) {
        if (a == QLatin1String("--"))
            return false;
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            return true;
    }
    return false;
}

static QString helpText()
{
    QString text = QStringLiteral("Usage: sorvactl COMMAND [ARGS...]\n"
                                  "       sorvactl --help | --version\n"
                                  "       sorvactl COMMAND --help\n\nCommands:\n");
    for (const auto& c : ToolCommands())
        text += QStringLiteral("  %1  %2\n").arg(c.name, -10).arg(c.summary);
    text += QStringLiteral("\nExit codes: 0 success, 1 bad data, 2 bad usage.\n");
    return text;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        std::fputs(helpText().toUtf8().constData(), stderr);
        return ToolBadUsage;
    }
    const QString first = args.takeFirst();
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        ToolOut(helpText());
        return ToolOk;
    }
    if (first == QLatin1String("--version")) {
        ToolOut(QStringLiteral("sorvactl %1\n").arg(ProgramVersionText()));
        return ToolOk;
    }
    for (const auto& c : ToolCommands()) {
        if (c.name == first) {
            // Help anywhere on the line (also after a subcommand) prints the usage and changes nothing.
            if (AsksForHelp(args)) {
                ToolOut(c.usage);
                return ToolOk;
            }
            try {
                return c.run(args);
            } catch (const ToolUsageError& e) {
                ToolError(e.text);
                return ToolBadUsage;
            }
        }
    }
    ToolError(QStringLiteral("unknown command \"%1\" (see sorvactl --help)").arg(first));
    return ToolBadUsage;
}
