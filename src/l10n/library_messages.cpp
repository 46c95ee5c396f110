/*
 * Translates a failure message by recognising its Chinese wording. Each Chinese text in the table
 * becomes an anchored pattern, paired with a call that words the same member in another table.
 * libraryMessage tries the patterns in turn, takes the values out of the first that matches and
 * passes them to that call. The patterns are read from the Chinese table itself, so a changed
 * wording there is followed here without further work.
 */
#include "l10n/library_messages.h"

#include "l10n/l.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <functional>

namespace velumo {

namespace {

using Text = std::function<QString(const L& l, const QStringList& values)>;

struct Message {
    QRegularExpression chinese;   // the Chinese words, each value a capture
    // Follows the order of the placeholders in the Chinese text: "%2…%1" gives {1, 0}.
    QList<int> order;             // which value (0 for %1, …) each capture holds
    Text text;
};

const L& chineseTable()
{
    return L::forLanguage(QStringLiteral("zh"));
}

// A pattern of the Chinese text in which "%1", "%2" stand for the values: the words around them match
// literally, each value matches any text (the last one greedily, so that a value may hold the words).
Message messageOf(const QString& chinese, int values, Text text)
{
    static const QRegularExpression placeholder(QStringLiteral("%([1-9])"));
    QString pattern = QStringLiteral("\\A");
    QList<int> order;
    int at = 0;
    for (auto it = placeholder.globalMatch(chinese); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The fixed words are escaped, so that a bracket or full stop in them matches only itself.
        pattern += QRegularExpression::escape(chinese.mid(at, match.capturedStart() - at));
        order.append(match.captured(1).toInt() - 1);
        // The size is compared after the append, so this picks the last placeholder. With
        // "A%1B%2", the message "AxByBz" gives "x" and "yBz": the first value ends at the first
        // "B", the last takes the rest.
        pattern += order.size() == values ? QStringLiteral("(.*)") : QStringLiteral("(.*?)");
        at = match.capturedEnd();
    }
    pattern += QRegularExpression::escape(chinese.mid(at)) + QStringLiteral("\\z");
    // A value may hold line breaks, which a dot would not match without this option.
    return {QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption), order, std::move(text)};
}

Message message(QString (L::*member)() const)
{
    return messageOf((chineseTable().*member)(), 0, [member](const L& l, const QStringList&) { return (l.*member)(); });
}

Message message(QString (L::*member)(const QString&) const)
{
    // The placeholder is passed as its own argument, which gives the Chinese text with "%1" still
    // in it for messageOf to find.
    return messageOf((chineseTable().*member)(QStringLiteral("%1")), 1,
                     [member](const L& l, const QStringList& values) { return (l.*member)(values.at(0)); });
}

Message message(QString (L::*member)(const QString&, const QString&) const)
{
    return messageOf((chineseTable().*member)(QStringLiteral("%1"), QStringLiteral("%2")), 2,
                     [member](const L& l, const QStringList& values) { return (l.*member)(values.at(0), values.at(1)); });
}

const QList<Message>& messages()
{
    // Built on the first call and kept for the run. The order counts where two patterns could
    // match the same message, because the first match wins.
    static const QList<Message> table = {
        message(&L::msgLibraryReadOnly),    message(&L::msgLibraryOpenHere),      message(&L::msgLibraryOpenElsewhere),
        message(&L::msgNotALibrary),        message(&L::msgLibraryJsonInvalid),   message(&L::msgLibraryJsonNotObject),
        message(&L::msgLibraryJsonMalformed), message(&L::msgFolderMissing),      message(&L::msgAlreadyALibrary),
        message(&L::msgNewerFormat),        message(&L::msgNoLibraryOpen),        message(&L::msgInvalidFolderPath),
        message(&L::msgPageMissing),        message(&L::msgPageReadOnly),         message(&L::msgCannotDeleteRoot),
        message(&L::msgFolderIntoItself),   message(&L::msgCannotMoveRoot),       message(&L::msgNameTaken),
        message(&L::msgInvalidPath),        message(&L::msgGoneFromTrash),        message(&L::msgImportInvalidPath),
        message(&L::msgChooseEmptyFolder),  message(&L::msgImportNameTaken),      message(&L::msgFieldMissing),
        message(&L::msgFieldNotTime),       message(&L::msgInvalidId),            message(&L::msgInvalidPagePath),
        message(&L::msgUnknownFormat),      message(&L::msgTagsNotStrings),       message(&L::msgInvalidLibraryId),
        message(&L::msgNotAnObject),        message(&L::msgFileNameNotId),        message(&L::msgViewLacksIdOrName),
        message(&L::msgCannotCreateFolder), message(&L::msgNotUtf8),              message(&L::msgNotXml),
        message(&L::msgNotSnipora),         message(&L::msgSnippetTime),          message(&L::msgAssetNotBase64),
        message(&L::msgFoldersTooDeep),     message(&L::notAFolder),
    };
    return table;
}

} // namespace

QString libraryMessage(const L& l, const QString& message)
{
    if (l.isChinese())
        return message;
    for (const Message& known : messages()) {
        const QRegularExpressionMatch match = known.chinese.match(message);
        if (!match.hasMatch())
            continue;
        // One empty slot per capture, so that the values can be filled in any order.
        QStringList values;
        for (int i = 0; i < known.order.size(); ++i)
            values.append(QString());
        // Capture 0 is the whole match, hence i + 1. With order {1, 0}, capture 1 goes to
        // values[1] and capture 2 to values[0].
        for (int i = 0; i < known.order.size(); ++i)
            values[known.order.at(i)] = match.captured(i + 1);
        return known.text(l, values);
    }
    return message;
}

} // namespace velumo
