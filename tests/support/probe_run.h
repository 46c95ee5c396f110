#pragma once
// Runs velumo-probe as a separate process for black-box tests.

#include "kit/json/json.h"
#include "support/test_files.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velumo::test {

struct ProbeRun {
    int code;
    QByteArray out, err;

    // The lines of the standard output, without the final line break.
    QList<QByteArray> lines() const { return out.trimmed().split('\n'); }
    // The non-empty lines of the standard output read as JSON (one per command of a `ui` script).
    QList<kit::Json> jsonLines() const
    {
        QList<kit::Json> parsed;
        for (const QByteArray& line : lines())
            if (!line.isEmpty())
                parsed << kit::parseJson(line);
        return parsed;
    }
};

// Runs the probe with the arguments and waits up to 60 seconds for it to finish.
inline ProbeRun probe(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(VELUMO_PROBE), args);
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Runs `velumo-probe ui` with a fresh application data folder, the `options` (--open, --size, --lang, …) and
// `script` written to a file of its own; waits as probe does.
inline ProbeRun probeUi(const QByteArray& script, const QStringList& options = {})
{
    QTemporaryDir appData;
    QTemporaryDir scripts;
    const QString path = scripts.filePath(QStringLiteral("script.txt"));
    writeFile(path, script);
    return probe(QStringList{QStringLiteral("ui"), QStringLiteral("--appdata"), appData.path()} + options +
                 QStringList{QStringLiteral("--script"), path});
}

// Whether a script's run answered `count` JSON lines, every command "ok", and ended with exit code 0; a
// failure names the first that differs (with the probe's standard error where that tells more).
inline testing::AssertionResult allCommandsOk(const ProbeRun& run, qsizetype count)
{
    const QList<kit::Json> lines = run.jsonLines();
    if (lines.size() != count)
        return testing::AssertionFailure() << lines.size() << " lines, not " << count << "; standard error:\n"
                                           << run.err.constData();
    for (const kit::Json& line : lines)
        if (line["ok"] != true)
            return testing::AssertionFailure() << "a command failed: " << line.dump();
    if (run.code != 0)
        return testing::AssertionFailure() << "exit code " << run.code << "; standard error:\n" << run.err.constData();
    return testing::AssertionSuccess();
}

} // namespace velumo::test
