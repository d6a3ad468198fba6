#pragma once
// sorvactl subcommands register themselves here: each command lives in a file of its own in this folder
// and defines   static const bool registered = RegisterToolCommand({...});

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Exit codes shared by every subcommand.
enum ToolExit { ToolOk = 0, ToolBadData = 1, ToolBadUsage = 2 };

struct ToolCommand {
    QString name;        // first word on the command line, e.g. "db"
    QString summary;     // one line for `sorvactl --help`
    QString usage;       // full help text for `sorvactl NAME --help`
    std::function<int(const QStringList& args)> run; // args after the command name
};

bool RegisterToolCommand(ToolCommand command);
const std::vector<ToolCommand>& ToolCommands();

// One clear line on stderr, the tool's way of reporting an error.
void ToolError(const QString& text);
// Text to stdout (UTF-8).
void ToolOut(const QString& text);
