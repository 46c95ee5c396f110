/*
 * Checks that startupLog appends timed lines to the file named by VELUMO_STARTUP_LOG, writes
 * nothing once the variable is gone, and lets file errors pass without a throw.
 */
#include "platform/startup_log.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;

namespace {

// Keeps the variable set for one scope; the destructor unsets it and does not bring back an
// earlier value.
struct LogVariable {
    explicit LogVariable(const QString& path) { qputenv("VELUMO_STARTUP_LOG", QFile::encodeName(path)); }
    ~LogVariable() { qunsetenv("VELUMO_STARTUP_LOG"); }
};

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST(StartupLog, AppendsOneTimedLinePerCall)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("start.log"));
    {
        LogVariable variable(path);
        startupLog(QStringLiteral("main: 开始 Linux"));
        startupLog(QStringLiteral("字体就绪"));
    }
    startupLog(QStringLiteral("not logged"));

    const QStringList lines = readText(path).split(QLatin1Char('\n'));
    // Two lines, each ended by a line feed, split into three parts with the last one empty.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.at(2).isEmpty());
    static const QRegularExpression time(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})? )"));
    EXPECT_TRUE(time.match(lines.at(0)).hasMatch()) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral(" main: 开始 Linux")));
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral(" 字体就绪")));
}

TEST(StartupLog, FileSystemFailuresAreIgnored)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/start.log"));
    LogVariable variable(path);
    startupLog(QStringLiteral("窗口位置"));
    EXPECT_FALSE(QFile::exists(path));
    // The braces matter: with parentheses this would declare a function, not an object.
    LogVariable empty{QString()};
    startupLog(QStringLiteral("off"));
}
