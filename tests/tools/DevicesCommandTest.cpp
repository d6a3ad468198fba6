// sorvactl devices run as a process: the configuration file it reads.

#include "SorvactlProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Result = SorvactlResult;

// Runs the devices command as a separate process whose SORVA_HOME points to a temporary folder, so
// the user's own configuration has no part in the result. The test goes from no configuration,
// through unusable --config arguments, to a file that is read.
Result devices(const QString& home, const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SORVA_HOME"), home + QLatin1Char('/'));
    return RunSorvactl(QStringList{QStringLiteral("devices")} + args, env);
}

} // namespace

TEST(DevicesCommand, ANamedConfigurationMustExistTheDefaultOneMayBeMissing)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The home is empty at this point, and the command must fall back to its defaults.
    Result r = devices(home.path(), {});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("defaults"))) << r.out.toStdString();

    // A named file that is missing or is a folder gives 1, as the command itself is well formed.
    // An empty name, a missing value or an unknown option gives 2.
    struct Case {
        QStringList args;
        int code;
        const char* message;
    } cases[] = {
        {{QStringLiteral("--config"), home.filePath(QStringLiteral("nonexistent.CFQ"))}, 1, "does not exist"},
        {{QStringLiteral("--config"), home.path()}, 1, "not a regular file"},
        {{QStringLiteral("--config"), QString()}, 2, "needs a file name"},
        {{QStringLiteral("--config")}, 2, "needs a value"},
        {{QStringLiteral("--cfg"), QStringLiteral("x")}, 2, "unknown option"},
    };
    for (const Case& c : cases) {
        r = devices(home.path(), c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
    }

    QFile cfq(home.filePath(QStringLiteral("named.CFQ")));
    ASSERT_TRUE(cfq.open(QIODevice::WriteOnly));
    // The 5 set here must show up in the listing, which proves that the named file was read and
    // not the defaults.
    cfq.write("[Cfg.VX]\nDevID0=5\n");
    cfq.close();
    r = devices(home.path(), {QStringLiteral("--config"), cfq.fileName()});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("device 5"))) << r.out.toStdString();
}
