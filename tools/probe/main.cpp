// Dispatches `velumo-probe COMMAND …` to the registered commands; `fn` calls a registered function.

#include "probe.h"

#include "kit/error.h"

#include <QApplication>
#include <QMap>
#include <cstdio>

namespace velumo::probe {

namespace {

// The table is a local static, built at the first call: Registration objects register during
// static initialisation, whose order between source files is not defined, so a plain global might
// not exist yet.
QMap<QString, Function>& functions()
{
    static QMap<QString, Function> table;
    return table;
}

QMap<QString, Command>& commands()
{
    static QMap<QString, Command> table;
    return table;
}

int runFunction(const QStringList& args)
{
    // main has already taken "fn" off, so exactly NAME and JSON remain.
    if (args.size() != 2)
        throw ProbeError(QStringLiteral("usage: velumo-probe fn NAME JSON"));
    const auto it = functions().constFind(args.at(0));
    if (it == functions().constEnd())
        throw ProbeError(QStringLiteral("unknown function: ") + args.at(0));
    const Json input = kit::parseJson(args.at(1));
    if (!input.is_object())
        throw ProbeError(QStringLiteral("arguments must be a JSON object"));
    printLine((*it)(input));
    return 0;
}

void printError(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

} // namespace

void registerFunction(const QString& name, Function function)
{
    // Inserting under a name already present replaces the earlier function.
    functions().insert(name, std::move(function));
}

void registerCommand(const QString& name, Command command)
{
    commands().insert(name, std::move(command));
}

QString textArg(const Json& args, const char* key)
{
    const auto it = args.find(key);
    if (it == args.end() || !it->is_string())
        throw ProbeError(QStringLiteral("argument %1 must be a text").arg(QLatin1String(key)));
    return kit::fromStd(it->get<std::string>());
}

std::optional<QString> optionalTextArg(const Json& args, const char* key)
{
    const auto it = args.find(key);
    // An explicit null counts as left out, but a value of another type still fails in textArg.
    if (it == args.end() || it->is_null())
        return std::nullopt;
    return textArg(args, key);
}

QStringList textListArg(const Json& args, const char* key)
{
    const auto it = args.find(key);
    if (it == args.end() || !it->is_array())
        throw ProbeError(QStringLiteral("argument %1 must be a list of texts").arg(QLatin1String(key)));
    QStringList result;
    for (const Json& item : *it) {
        // One item that is not a text rejects the whole list; an empty list passes.
        if (!item.is_string())
            throw ProbeError(QStringLiteral("argument %1 must be a list of texts").arg(QLatin1String(key)));
        result << kit::fromStd(item.get<std::string>());
    }
    return result;
}

Json toJson(const QString& text)
{
    return kit::toStd(text);
}

Json toJson(const QStringList& texts)
{
    Json list = Json::array();
    for (const QString& text : texts)
        list.push_back(kit::toStd(text));
    return list;
}

Json toJson(const std::optional<QString>& text)
{
    return text ? toJson(*text) : Json();
}

void printLine(const Json& value)
{
    QByteArray line = kit::encodeJsonCompact(value);
    line += '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    // Flushing after each line lets a reader on a pipe see it while the command is still running.
    std::fflush(stdout);
}

// Takes the first occurrence only, with whatever follows it as the value, even if that looks like
// another option. Absent gives none; present as the last argument throws.
std::optional<QString> takeOption(QStringList& args, const QString& name)
{
    const int at = args.indexOf(name);
    if (at < 0)
        return std::nullopt;
    if (at + 1 >= args.size())
        throw ProbeError(name + QStringLiteral(" needs a value"));
    const QString value = args.at(at + 1);
    args.removeAt(at);
    // The same index again, since the value has moved into the name's place: with [a, --x, 5, b]
    // and at = 1, the first removal leaves [a, 5, b] and the second [a, b].
    args.removeAt(at);
    return value;
}

bool takeFlag(QStringList& args, const QString& name)
{
    // Every occurrence goes, so a repeated flag leaves nothing behind for the command to trip
    // over.
    return args.removeAll(name) > 0;
}

} // namespace velumo::probe

int main(int argc, char** argv)
{
    using namespace velumo::probe;
    // Has to come before QApplication, which picks its platform plugin while being constructed. A
    // value already in the environment wins, so the probe can still be run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The ui command's HTML printer shares OpenGL contexts with the application, set before it exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        printError(QStringLiteral("usage: velumo-probe COMMAND …; commands: fn ") + commands().keys().join(QLatin1Char(' ')));
        // Exit code 2 marks a call without any command; failures caught below give 1.
        return 2;
    }
    const QString name = args.takeFirst();
    try {
        // Tested before the table, so a command registered as "fn" would not be reached.
        if (name == QLatin1String("fn"))
            return runFunction(args);
        const auto it = commands().constFind(name);
        if (it == commands().constEnd())
            throw ProbeError(QStringLiteral("unknown command: ") + name);
        return (*it)(args);
    } catch (const std::exception& error) {
        printError(velumo::kit::describeException(error));
        return 1;
    }
}
