// The start-up trace run of the real program: VELUMO_STARTUP_TRACE, VELUMO_APPDATA and VELUMO_OPEN.

#include "support/test_files.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using velumo::test::writeFile;

namespace {

// Runs the built program as a child process and judges it from outside, by its exit code, its two
// output streams and the files it leaves. Each test hands its variables to traceRun, which blocks
// until the process ends or the wait runs out, then checks the returned TraceResult. The tests
// share no state: each makes its own temporary directories, which are removed when it ends.
struct TraceResult {
    int code;
    QByteArray out, err;
};

TraceResult traceRun(const QMap<QString, QString>& variables)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set before the loop, so a test could still choose another platform through its map;
    // offscreen needs no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VELUMO_APP), {});
    process.waitForFinished(60000);
    // QProcess keeps the two streams apart and buffers them during the wait, so both can be read
    // afterwards.
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

TEST(TraceRun, PrintsTheFirstFrameWithThePagesOfTheOpenedFolder)
{
    QTemporaryDir appData;
    QTemporaryDir folder;
    QTemporaryDir logDir;
    writeFile(folder.filePath(QStringLiteral("one.md")), "# One\n");
    writeFile(folder.filePath(QStringLiteral("sub/two.md")), "two\n");
    writeFile(folder.filePath(QStringLiteral("three.txt")), "three\n");
    const QString log = logDir.filePath(QStringLiteral("start.log"));
    const TraceResult run = traceRun({{QStringLiteral("VELUMO_STARTUP_TRACE"), QStringLiteral("1")},
                              {QStringLiteral("VELUMO_APPDATA"), appData.path()},
                              {QStringLiteral("VELUMO_OPEN"), folder.path()},
                              {QStringLiteral("VELUMO_STARTUP_LOG"), log}});
    EXPECT_EQ(run.code, 0) << run.err.constData();
    // Without trimmed() the closing newline would give a second, empty element and the size check
    // would fail.
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << run.out.constData();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^VELUMO_FIRST_FRAME \\d{13} pages=3$")).match(QString::fromUtf8(lines[0])).hasMatch())
        << lines[0].constData();
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral(".velumo/library.json")))) << "the folder became a library";
    const QByteArray logged = velumo::test::readFile(log);
    // Each step is searched for on its own, so their order in the log is not checked.
    for (const char* step : {"main: 开始 ", "多窗口：读取当前引擎", "多窗口：参数 ", "应用数据目录 ", "字体就绪", "打开上次的库："})
        EXPECT_TRUE(logged.contains(step)) << step;
    EXPECT_FALSE(logged.contains("首帧")) << "a trace run starts none of the normal run's services";
}

TEST(TraceRun, AFolderThatCannotBeOpenedGivesNull)
{
    QTemporaryDir appData;
    // The path lies in a fresh temporary directory, so it cannot exist. The run still exits with
    // 0; only pages=null tells of the failure.
    const TraceResult run = traceRun({{QStringLiteral("VELUMO_STARTUP_TRACE"), QStringLiteral("1")},
                              {QStringLiteral("VELUMO_APPDATA"), appData.path()},
                              {QStringLiteral("VELUMO_OPEN"), appData.filePath(QStringLiteral("missing/folder"))}});
    EXPECT_EQ(run.code, 0) << run.err.constData();
    EXPECT_TRUE(run.out.trimmed().endsWith(" pages=null")) << run.out.constData();
}

TEST(TraceRun, RefusesToRunWithoutItsVariables)
{
    QTemporaryDir appData;
    const TraceResult run = traceRun({{QStringLiteral("VELUMO_STARTUP_TRACE"), QStringLiteral("1")},
                              {QStringLiteral("VELUMO_APPDATA"), appData.path()}});
    EXPECT_NE(run.code, 0);
    EXPECT_FALSE(run.out.contains("VELUMO_FIRST_FRAME"));
    // The error output has to name the variable that was left out.
    EXPECT_TRUE(run.err.contains("VELUMO_OPEN")) << run.err.constData();
}
