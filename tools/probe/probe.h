#pragma once
// velumo-probe: the black-box test tool. Each probe/*.cpp registers what it offers through a static
// Registration:
//   - functions, called as `velumo-probe fn NAME JSON` with an object of named arguments, whose JSON
//     result is printed as one compact line;
//   - commands, called as `velumo-probe NAME ARGS…`, which print what they like and give the exit code.
// A failure prints the exception's text form on stderr and exits 1.

#include "kit/json/json.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace velumo::probe {

using kit::Json;
using Function = std::function<Json(const Json& args)>;
using Command = std::function<int(const QStringList& args)>;

void registerFunction(const QString& name, Function function);
void registerCommand(const QString& name, Command command);

struct Registration {
    explicit Registration(const std::function<void()>& registerAll) { registerAll(); }
};

// A probe usage or argument error (printed like any failure).
VELUMO_EXCEPTION(ProbeError);

// Named arguments of a function call.
QString textArg(const Json& args, const char* key);
std::optional<QString> optionalTextArg(const Json& args, const char* key);
QStringList textListArg(const Json& args, const char* key);

// Values to JSON.
Json toJson(const QString& text);
Json toJson(const QStringList& texts);
Json toJson(const std::optional<QString>& text);

// Writes one compact JSON line on stdout.
void printLine(const Json& value);

// Command-line options of the form --name VALUE; takes them out of args.
std::optional<QString> takeOption(QStringList& args, const QString& name);
bool takeFlag(QStringList& args, const QString& name);

} // namespace velumo::probe
