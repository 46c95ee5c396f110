// Probe functions of the application shell: the user's text of a failure, Command shortcuts and the
// feedback page's address.

#include "probe.h"

#include "kit/fs/fs_error.h"
#include "l10n/l.h"
#include "library/library_editor.h"
#include "library/library_store.h"
#include "platform/web_site.h"
#include "ui/widgets/keys.h"
#include "workspace/describe_failure.h"
#include "workspace/workspace_controller.h"

#include <stdexcept>

namespace velumo::probe {
namespace {

// {"kind": type name, "message": text, "path": text, "label": text}: the failure of that kind. A failure
// worded in the tables takes {"text": member, "arguments": [texts] (none when left out)} instead of "message".
std::exception_ptr failureOf(const Json& args)
{
    const QString kind = textArg(args, "kind");
    const QString message = optionalTextArg(args, "message").value_or(QString());
    const std::optional<QString> member = optionalTextArg(args, "text");
    const QStringList arguments = args.contains("arguments") ? textListArg(args, "arguments") : QStringList();
    const Message text = member ? Message::byName(*member, arguments) : Message::verbatim(message);
    if (kind == QLatin1String("FolderExistsException"))
        return std::make_exception_ptr(FolderExistsException(textArg(args, "path")));
    if (kind == QLatin1String("HotkeyRegisterFailure"))
        return std::make_exception_ptr(HotkeyRegisterFailure(textArg(args, "label")));
    if (kind == QLatin1String("LibraryException"))
        return std::make_exception_ptr(LibraryException(text));
    if (kind == QLatin1String("EditException"))
        return std::make_exception_ptr(EditException(text));
    if (kind == QLatin1String("FormatError"))
        return std::make_exception_ptr(FormatError(text));
    if (kind == QLatin1String("FileSystemException"))
        return std::make_exception_ptr(kit::FileSystemException(message, textArg(args, "path")));
    return std::make_exception_ptr(std::runtime_error(message.toStdString()));
}

const Registration registration([] {
    registerFunction("describeFailure", [](const Json& args) {
        return toJson(describeFailure(failureOf(args), L::forLanguage(optionalTextArg(args, "lang").value_or(QStringLiteral("en")))));
    });
    registerFunction("primaryKey", [](const Json& args) {
        const QKeySequence key(textArg(args, "key"));
        const auto shift = args.find("shift");
        return toJson(shortcutLabel(primaryKey(Qt::Key(key.isEmpty() ? 0 : key[0]), shift != args.end() && shift->is_boolean()
                                                                                      && shift->get<bool>())));
    });
    registerFunction("feedbackUrl", [](const Json& args) {
        return toJson(feedbackUrl(QLocale(textArg(args, "locale")), textArg(args, "os"), optionalTextArg(args, "version"))
                          .toString(QUrl::FullyEncoded));
    });
});

} // namespace
} // namespace velumo::probe
