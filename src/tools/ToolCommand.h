#pragma once
// sorvactl subcommands register themselves here: each command lives in a file of its own in this folder
// and defines   static const bool registered = RegisterToolCommand({...});

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Exit codes shared by every subcommand.
enum ToolExit { ToolOk = 0, ToolBadData = 1, ToolBadUsage = 2 };

struct ToolCommand {
    QString name; // first word on the command line, e.g. "db"
    QString summary; // one line for `sorvactl --help`
    QString usage; // full help text for `sorvactl NAME --help`
    std::function<int(const QStringList& args)> run; // args after the command name
};

bool RegisterToolCommand(ToolCommand command);
const std::vector<ToolCommand>& ToolCommands();

// One clear line on stderr, the tool's way of reporting an error.
void ToolError(const QString& text);
// Text to stdout (UTF-8).
void ToolOut(const QString& text);

// A command line that is not what the command takes: one line for stderr, exit code ToolBadUsage.
struct ToolUsageError {
    QString text;
};

// The arguments of a subcommand: operands (files, record numbers, Field=Value) in order, and options.
struct ToolArgs {
    QStringList operands;
    QMap<QString, QString> values; // "--name" -> value, for the options that take one
    QSet<QString> flags; // the options without a value that were given
};

// Splits a subcommand's arguments. Before a "--" argument, an argument starting with '-' must be one of the
// options named in valued (its value is the next argument) or in flags; after "--" every argument is an
// operand, so a file whose name starts with '-' is given there. An empty operand is no file name and no value.
// Throws ToolUsageError.
ToolArgs ParseToolArgs(const QStringList& args, const QStringList& valued, const QStringList& flags = {});

// True when a "--help" or "-h" stands among the arguments before any "--".
bool AsksForHelp(const QStringList& args);
