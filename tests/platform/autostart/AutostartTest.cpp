/*
 * Checks the desktop entry behind autostart, first as text and then as a file. The text half runs
 * awkward paths through EntryText and reads the Exec value back. The file half points
 * XDG_CONFIG_HOME at a temporary folder before it switches autostart on and off, so the user's own
 * entry stays out of it.
 */
#include "platform/autostart/Autostart.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString execLine(const QString& text)
{
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Exec=")))
            return line.mid(5);
    return {};
}

TEST(Autostart, ExecLineQuotesThePathAsTheEntryFormatRequires)
{
    // A path is escaped twice, once inside the quotes and once more as a string value, so one
    // backslash becomes four and a $ gets two in front. A percent sign is doubled because a single
    // one starts a field code. A line break becomes a space, since it would end the Exec line.
    const struct {
        QString path;
        QString exec;
    } cases[] = {
        {"/opt/sorva/Sorva_VX", "\"/opt/sorva/Sorva_VX\""},
        {"/opt/my sorva/Sorva_VX", "\"/opt/my sorva/Sorva_VX\""},
        {"/opt/$HOME/a\"b", "\"/opt/\\\\$HOME/a\\\\\"b\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/100%/x", "\"/opt/100%%/x\""},
        {"/opt/line\nbreak", "\"/opt/line break\""},
    };
    for (const auto& c : cases) {
        const QString text = Autostart::EntryText(c.path);
        EXPECT_EQ(execLine(text), c.exec) << c.path.toStdString();
        EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
        EXPECT_EQ(text.count(QStringLiteral("Exec=")), 1);
    }
}

TEST(Autostart, OnWritesTheEntryAndOffRemovesIt)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    qputenv("XDG_CONFIG_HOME", tmp.path().toUtf8());
    const QString entry = tmp.path() + QStringLiteral("/autostart/Sorvane-VX.desktop");
    EXPECT_EQ(Autostart::EntryFile(), entry);
    EXPECT_TRUE(Autostart::AutorunOff()); // nothing to remove is fine
    ASSERT_TRUE(Autostart::AutorunOn(QStringLiteral("/opt/sorva/Sorva_VX")));
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Exec=\"/opt/sorva/Sorva_VX\"\n"));
    EXPECT_TRUE(Autostart::AutorunOff());
    EXPECT_FALSE(QFile::exists(entry));

    // A link placed at the entry's name is replaced by the entry; what it pointed to stays untouched.
    const QString target = tmp.path() + QStringLiteral("/victim");
    QFile victim(target);
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("keep me\n");
    victim.close();
    // QFile::link does not overwrite, so this needs the entry gone and its folder still there
    // after AutorunOff.
    ASSERT_TRUE(QFile::link(target, entry));
    ASSERT_TRUE(Autostart::AutorunOn(QStringLiteral("/opt/sorva/Sorva_VX")));
    EXPECT_FALSE(QFileInfo(entry).isSymLink());
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), QByteArray("keep me\n"));
    qunsetenv("XDG_CONFIG_HOME");
}

} // namespace
