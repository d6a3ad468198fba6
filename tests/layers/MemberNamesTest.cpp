// One member convention: data members end in an underscore (count_), never the m_ prefix. The check runs over the
// real tree, and over a small tree with a planted m_ name to show that it is found and named by file and line.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include "SourceFiles.h"

#include <gtest/gtest.h>

namespace {

// "folder/File.cpp:12: m_name" for every m_ name outside string literals and comments of the .h and .cpp files
// under the given folders of root.
QStringList prefixedMembers(const QString& root, const QStringList& folders)
{
    static const QRegularExpression literal(QStringLiteral("\"(?:[^\"\\\\]|\\\\.)*\"|//.*$"));
    static const QRegularExpression prefixed(QStringLiteral("\\bm_[A-Za-z0-9_]+"));
    QStringList found;
    const QDir top(root);
    for (const QString& folder : folders) {
        const QStringList files = SourceFilesBelow(top.filePath(folder));
        for (const QString& path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                QString code = lines[i];
                code.replace(literal, QString());
                const QRegularExpressionMatch m = prefixed.match(code);
                if (m.hasMatch())
                    found.append(
                        QStringLiteral("%1:%2: %3").arg(top.relativeFilePath(path)).arg(i + 1).arg(m.captured()));
            }
        }
    }
    return found;
}

} // namespace

TEST(MemberNames, TheTreeUsesTheTrailingUnderscore)
{
    const QStringList found = prefixedMembers(
        QStringLiteral(SORVA_SOURCE_DIR), {QStringLiteral("src"), QStringLiteral("tests"), QStringLiteral("bench")});
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

TEST(MemberNames, APrefixedNameIsFoundButTextAndCommentsAreNot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("src/a")));
    QFile file(dir.filePath(QStringLiteral("src/a/A.h")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("class A {\n"
               "    int count_ = 0; // was m_count\n"
               "    const char* key_ = \"m_key\";\n"
               "    int m_total = 0;\n"
               "};\n");
    file.close();
    EXPECT_EQ(prefixedMembers(dir.path(), {QStringLiteral("src")}),
              QStringList{QStringLiteral("src/a/A.h:4: m_total")});
}
