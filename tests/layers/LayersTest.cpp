// The layers of src/: every include of a folder's files and every library link stays within the folder's row of
// src/layers.txt. The checks run over the real tree, and over small trees with a planted fault, to show that a
// fault is found and named by file and line.

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include "SourceFiles.h"

#include <gtest/gtest.h>

namespace {

// One row per folder, in the order of the file: the folders it may include ("*": any).
struct LayerTable {
    QStringList rows;
    QHash<QString, QStringList> uses;
    QHash<QString, int> lineOf;

    bool mayInclude(const QString& folder, const QString& used) const
    {
        const QStringList& u = uses[folder];
        return used == folder || u.contains(QStringLiteral("*")) || u.contains(used);
    }
};

QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
}

// Reads the table; what is wrong with it (a row that is no "folder: folders", a folder given two rows, a folder
// listed before its own row) goes to problems as "layers.txt:line: ...".
LayerTable readTable(const QString& path, QStringList* problems)
{
    LayerTable table;
    const QStringList lines = readLines(path);
    if (lines.isEmpty())
        problems->append(path + QStringLiteral(": cannot be read"));
    static const QRegularExpression row(QStringLiteral("^\\s*([a-z0-9_]+)\\s*:(.*)$"));
    for (int i = 0; i < lines.size(); ++i) {
        const QString text = lines[i].section(QLatin1Char('#'), 0, 0).trimmed();
        if (text.isEmpty())
            continue;
        const QString where = QStringLiteral("layers.txt:%1: ").arg(i + 1);
        const QRegularExpressionMatch m = row.match(text);
        if (!m.hasMatch()) {
            problems->append(where + QStringLiteral("not a row \"folder: folders\": ") + text);
            continue;
        }
        const QString folder = m.captured(1);
        if (table.uses.contains(folder)) {
            problems->append(where + folder + QStringLiteral(" has a row already"));
            continue;
        }
        const QStringList uses = m.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& used : uses)
            if (used != QLatin1String("*") && !table.uses.contains(used))
                problems->append(where + folder + QStringLiteral(" lists ") + used
                                 + QStringLiteral(", which has no earlier row (a row lists only folders below it)"));
        table.rows.append(folder);
        table.uses.insert(folder, uses);
        table.lineOf.insert(folder, i + 1);
    }
    return table;
}

// Every folder of srcRoot with sources needs a row; every include "x/..." of a file of folder f (outside its
// ui/ folders) that names a folder x of srcRoot must be allowed by f's row. One line per fault:
// "src/f/File.cpp:12: #include \"x/X.h\": f may not use x".
QStringList includeFaults(const QString& srcRoot, const LayerTable& table)
{
    QStringList faults;
    const QDir root(srcRoot);
    const QStringList folders = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([a-z0-9_]+)/"));
    for (const QString& folder : folders) {
        const QStringList files = SourceFilesBelow(root.filePath(folder));
        if (files.isEmpty())
            continue;
        if (!table.uses.contains(folder)) {
            faults.append(QStringLiteral("src/") + folder
                          + QStringLiteral("/: no row in layers.txt (add one with the folders it may use)"));
            continue;
        }
        for (const QString& file : files) {
            const QString rel = root.relativeFilePath(file);
            if (rel.split(QLatin1Char('/')).contains(QLatin1String("ui")))
                continue; // widgets stand above every layer
            const QStringList lines = readLines(file);
            for (int i = 0; i < lines.size(); ++i) {
                const QRegularExpressionMatch m = include.match(lines[i]);
                if (!m.hasMatch() || !folders.contains(m.captured(1)))
                    continue;
                if (!table.mayInclude(folder, m.captured(1)))
                    faults.append(QStringLiteral("src/%1:%2: %3: %4 may not use %5 (its row in layers.txt, line %6)")
                                      .arg(rel)
                                      .arg(i + 1)
                                      .arg(lines[i].trimmed(), folder, m.captured(1))
                                      .arg(table.lineOf[folder]));
            }
        }
    }
    return faults;
}

// The build's record (links.txt: "order:a;b;..." and one "folder:sorva_x;..." line per library with the project
// libraries its DEPS name besides the table's): the libraries are made in an order where each comes after the
// folders of its row, and no library names one its row does not list.
QStringList linkFaults(const QString& linksFile, const LayerTable& table)
{
    QStringList faults;
    const QStringList lines = readLines(linksFile);
    if (lines.isEmpty())
        faults.append(linksFile + QStringLiteral(": cannot be read"));
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const QString key = line.section(QLatin1Char(':'), 0, 0);
        const QStringList values = line.section(QLatin1Char(':'), 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (key == QLatin1String("order")) {
            for (int i = 0; i < values.size(); ++i)
                for (const QString& used : table.uses.value(values[i]))
                    if (values.indexOf(used) > i)
                        faults.append(QStringLiteral("the subsystem order makes %1 before %2, which it uses")
                                          .arg(values[i], used));
            continue;
        }
        for (const QString& lib : values) {
            const QString used = QString(lib).remove(QStringLiteral("sorva_"));
            if (!table.mayInclude(key, used))
                faults.append(
                    QStringLiteral("sorva_%1 links %2, which its row in layers.txt does not list").arg(key, lib));
        }
    }
    return faults;
}

// A small tree under a temporary folder: src/layers.txt and the files given (path -> text).
class LayerFixture {
public:
    LayerFixture(const QString& table, const QHash<QString, QString>& files)
    {
        write(QStringLiteral("layers.txt"), table);
        for (auto it = files.begin(); it != files.end(); ++it)
            write(it.key(), it.value());
    }
    QString Src() const { return dir_.path() + QStringLiteral("/src"); }
    QString Table() const { return Src() + QStringLiteral("/layers.txt"); }
    void write(const QString& rel, const QString& text) const
    {
        const QString path = Src() + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

private:
    QTemporaryDir dir_;
};

TEST(Layers, TheTreeKeepsItsTable)
{
    const QString src = QStringLiteral(SORVA_SOURCE_DIR "/src");
    QStringList problems;
    const LayerTable table = readTable(src + QStringLiteral("/layers.txt"), &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    const QStringList includes = includeFaults(src, table);
    EXPECT_TRUE(includes.isEmpty()) << includes.join(QLatin1Char('\n')).toStdString();
    const QStringList links = linkFaults(QStringLiteral(SORVA_LAYERS_LINKS), table);
    EXPECT_TRUE(links.isEmpty()) << links.join(QLatin1Char('\n')).toStdString();
}

TEST(Layers, AnIncludeThatRunsUpIsNamedByFileAndLine)
{
    const LayerFixture tree(
        QStringLiteral("low:\nmid: low  # a reason\nhigh: *\n"),
        {{QStringLiteral("low/A.h"), QStringLiteral("#pragma once\n\n#include \"mid/B.h\"\n")},
         {QStringLiteral("low/A.cpp"), QStringLiteral("#include \"low/A.h\"\n#include <vector>\n")},
         {QStringLiteral("mid/B.cpp"),
          QStringLiteral("#include \"low/A.h\"\n#include \"support/X.h\"\n  #  include \"high/C.h\"\n")},
         {QStringLiteral("low/ui/W.cpp"), QStringLiteral("#include \"high/C.h\"\n")},
         {QStringLiteral("high/C.cpp"), QStringLiteral("#include \"mid/B.h\"\n#include \"low/A.h\"\n")},
         {QStringLiteral("extra/E.cpp"), QStringLiteral("#include \"low/A.h\"\n")}});
    QStringList problems;
    const LayerTable table = readTable(tree.Table(), &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    const QStringList faults = includeFaults(tree.Src(), table);
    // Not faults: a folder's own files, what is no folder of src/ ("support/", <vector>), a ui/ folder, "*".
    ASSERT_EQ(faults.size(), 3) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(faults[0], QStringLiteral("src/extra/: no row in layers.txt (add one with the folders it may use)"));
    EXPECT_EQ(faults[1],
              QStringLiteral("src/low/A.h:3: #include \"mid/B.h\": low may not use mid (its row in "
                             "layers.txt, line 1)"));
    EXPECT_TRUE(faults[2].startsWith(QStringLiteral("src/mid/B.cpp:3: #  include \"high/C.h\": mid may not use high")))
        << faults[2].toStdString();
}

TEST(Layers, ATableThatIsNoOrderIsRefused)
{
    struct Case {
        const char* table;
        const char* problem;
    };
    const Case cases[] = {
        {"a: b\nb:\n", "layers.txt:1: a lists b, which has no earlier row"},
        {"a:\na: a\n", "layers.txt:2: a has a row already"},
        {"a:\n\n# comment\nb a\n", "layers.txt:4: not a row"},
        {"a: a\n", "layers.txt:1: a lists a, which has no earlier row"},
    };
    for (const Case& c : cases) {
        const LayerFixture tree(QString::fromUtf8(c.table), {});
        QStringList problems;
        readTable(tree.Table(), &problems);
        ASSERT_EQ(problems.size(), 1) << c.table;
        EXPECT_TRUE(problems[0].startsWith(QString::fromUtf8(c.problem))) << problems[0].toStdString();
    }
}

TEST(Layers, ALibraryLinkedAgainstTheTableOrMadeTooEarlyIsNamed)
{
    struct Case {
        const char* links;
        const char* fault; // empty: none
    };
    const Case cases[] = {
        {"order:low;mid;high\nmid:\nhigh:sorva_low;sorva_mid\n", ""},
        {"order:mid;low;high\n", "the subsystem order makes mid before low, which it uses"},
        {"order:low;mid\nlow:sorva_mid\n", "sorva_low links sorva_mid, which its row in layers.txt does not list"},
    };
    for (const Case& c : cases) {
        const LayerFixture tree(QStringLiteral("low:\nmid: low\nhigh: *\n"),
                                {{QStringLiteral("links.txt"), QString::fromUtf8(c.links)}});
        QStringList problems;
        const LayerTable table = readTable(tree.Table(), &problems);
        const QStringList faults = linkFaults(tree.Src() + QStringLiteral("/links.txt"), table);
        if (*c.fault == 0) {
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        } else {
            ASSERT_EQ(faults.size(), 1) << c.links;
            EXPECT_EQ(faults[0], QString::fromUtf8(c.fault));
        }
    }
}

} // namespace
