/*
 * Covers messages that carry a member of the text tables and its arguments instead of finished
 * words, and the failures built on them. One message or failure is worded later by whichever table
 * is passed in, while what() is Chinese. The second half is a small scanner: failureStatements
 * cuts C++ source into statements and keeps those that throw or make a failure, together with
 * their literals. It is tried on a made-up source first, and the last test then runs it over the
 * source tree to find Chinese text in such literals.
 */
#include "l10n/failure.h"

#include "l10n/text_by_name.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace velumo;

namespace {

VELUMO_FAILURE(ExampleFailure);

const L& en()
{
    return L::forLanguage(QStringLiteral("en"));
}

const L& zh()
{
    return L::forLanguage(QStringLiteral("zh"));
}

TEST(Message, AMemberWithItsArgumentsInEitherLanguage)
{
    const struct {
        Message message;
        QString english;
        QString chinese;
    } cases[] = {
        {Message(&L::msgLibraryReadOnly), QStringLiteral("The library is read-only"), QStringLiteral("库是只读的")},
        {Message(&L::msgFolderIntoItself, QStringLiteral("a"), QStringLiteral("a/b")),
         QStringLiteral("A folder cannot be moved into itself: a → a/b"), QStringLiteral("不能把文件夹移到它自己里面：a → a/b")},
        // Arguments stay as given, placeholders and the table's own words in them included.
        {Message(&L::msgInvalidPath, QStringLiteral("%2 路径不合法：x\ny")), QStringLiteral("Invalid path: %2 路径不合法：x\ny"),
         QStringLiteral("路径不合法：%2 路径不合法：x\ny")},
        {Message(&L::msgPanelWindowNotFound, qint64(2)), QStringLiteral("No panel window found (2 new)"),
         QStringLiteral("找不到面板窗口（新增 2 个）")},
        // A Message as an argument is worded in the same language.
        {Message(&L::msgLibraryJsonMalformed, Message(&L::msgFieldMissing, QStringLiteral("id"), QStringLiteral("null"))),
         QStringLiteral("library.json is malformed: Field id is missing or of the wrong type: null"),
         QStringLiteral("library.json 格式错误：字段 id 缺失或类型错误：null")},
        {Message::verbatim(QStringLiteral("Connection refused")), QStringLiteral("Connection refused"),
         QStringLiteral("Connection refused")},
        {Message::byName(QStringLiteral("msgPageMissing"), {QStringLiteral("p-1")}), QStringLiteral("The page does not exist: p-1"),
         QStringLiteral("页不存在：p-1")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.message.in(en()), c.english);
        EXPECT_EQ(c.message.in(zh()), c.chinese);
    }
    EXPECT_THROW(Message::byName(QStringLiteral("noSuchText"), {}), TextLookupError);
    // msgPageMissing takes one argument, so an empty list is refused instead of leaving a
    // placeholder in the text.
    EXPECT_THROW(Message::byName(QStringLiteral("msgPageMissing"), {}), TextLookupError);
}

TEST(Failure, PrintsInChineseAndReadsInTheLanguageOfWhoeverShowsIt)
{
    const ExampleFailure failure(&L::msgPageReadOnly, QStringLiteral("a.md"));
    EXPECT_EQ(failure.message(), QStringLiteral("页是只读的：a.md"));
    EXPECT_EQ(kit::describeException(failure), QStringLiteral("ExampleFailure: 页是只读的：a.md"));
    EXPECT_STREQ(failure.what(), "ExampleFailure: 页是只读的：a.md");
    EXPECT_EQ(failure.text().in(en()), QStringLiteral("The page is read-only: a.md"));

    EXPECT_EQ(describeIn(failure, en()), QStringLiteral("ExampleFailure: The page is read-only: a.md"));
    EXPECT_EQ(describeIn(failure, zh()), QStringLiteral("ExampleFailure: 页是只读的：a.md"));
    // A standard exception comes out as its what() alone, without a type name, while
    // UnsupportedLocale has its name and the bare locale.
    EXPECT_EQ(describeIn(std::runtime_error("boom"), en()), QStringLiteral("boom"));
    EXPECT_EQ(describeIn(UnsupportedLocale(QStringLiteral("de")), en()), QStringLiteral("UnsupportedLocale: de"));

    // A copy (as an exception_ptr makes one) keeps its words.
    try {
        std::rethrow_exception(std::make_exception_ptr(failure));
    } catch (const Failure& copy) {
        EXPECT_EQ(copy.text().in(en()), QStringLiteral("The page is read-only: a.md"));
    }
}

// The statements of a C++ source that throw or make a failure, each with the string literals in it.
struct Statement {
    QString code;
    QStringList literals;
};

QList<Statement> failureStatements(const QString& source)
{
    // Matches the word throw, a capitalised name ending in Exception, Error or Failure before a
    // bracket, or a call of verbatim. A call of describeException does not match, as its name
    // starts in lower case.
    static const QRegularExpression makesFailure(
        QStringLiteral("\\bthrow\\b|\\b[A-Z]\\w*(Exception|Error|Failure)\\s*[({]|\\bverbatim\\s*\\("));
    QList<Statement> result;
    Statement current;
    const auto finish = [&] {
        if (makesFailure.match(current.code).hasMatch())
            result.append(current);
        current = Statement();
    };
    for (int i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        if (source.mid(i, 2) == QLatin1String("//")) {
            i = source.indexOf(QLatin1Char('\n'), i);
            if (i < 0)
                break;
        } else if (source.mid(i, 2) == QLatin1String("/*")) {
            // Searching from i + 2 keeps the opening star from also counting as the closing one.
            // The + 1 puts i on the closing slash, and turns a failed search (-1) into 0, which
            // stops the loop.
            i = source.indexOf(QLatin1String("*/"), i + 2) + 1;
            if (i <= 0)
                break;
        } else if (source.mid(i, 2) == QLatin1String("R\"")) {
            // Tried before plain quotes, since a raw string may hold quotes and backslashes. The
            // delimiter is part of the end: R"x(a)x" ends at )x" and not at the first closing
            // bracket.
            const int open = source.indexOf(QLatin1Char('('), i);
            const QString close = QLatin1Char(')') + source.mid(i + 2, open - i - 2) + QLatin1Char('"');
            const int end = source.indexOf(close, open);
            current.literals.append(source.mid(open + 1, end - open - 1));
            current.code += QStringLiteral("R\"\"");
            i = end + close.size() - 1;
        } else if (c == QLatin1Char('"') || (c == QLatin1Char('\'') && !(i > 0 && source.at(i - 1).isDigit()))) {
            // A single quote after a digit is a digit separator, as in 1'000, and does not get
            // here; taken as an opening quote it would swallow the code up to the next one.
            int end = i + 1;
            // A backslash skips the character after it as well, so an escaped quote does not end
            // the literal.
            while (end < source.size() && source.at(end) != c)
                end += source.at(end) == QLatin1Char('\\') ? 2 : 1;
            current.literals.append(source.mid(i + 1, end - i - 1));
            // Only an empty pair of quotes stays in the code, so the word throw inside a literal
            // cannot make a statement a failure.
            current.code += QStringLiteral("\"\"");
            i = end;
        } else if (c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            current.code += c;
            finish();
        } else {
            current.code += c;
        }
    }
    finish();
    return result;
}

TEST(FailureTexts, TheSourceScanFindsFailuresWithWordsOfTheirOwn)
{
    const QString source = QStringLiteral(
        "// throw LibraryException(QStringLiteral(\"库是只读的\"));\n"
        "void f() { if (x) throw LibraryException(QStringLiteral(\"库是只读的\")); }\n"
        "auto e = SnxmlException(QStringLiteral(\"片段 \") + id\n + QStringLiteral(\" 的修改时间\"));\n"
        "fail(Message::verbatim(QStringLiteral(\"中文\")));\n"
        "startupLog(QString::fromUtf8(\"快速面板：启动失败 \") + kit::describeException(error));\n"
        "constexpr int kLimit = 1'000'000;\n"
        "throw EditException(&L::msgPageReadOnly, QStringLiteral(\"a.md\"));\n");
    QStringList found;
    for (const Statement& statement : failureStatements(source))
        found << statement.literals.join(QLatin1Char('|'));
    // The commented-out throw, the startupLog line and the number give nothing. The statement
    // split over two lines stays one, as a line break ends none, and its two literals are joined
    // by the bar.
    EXPECT_EQ(found, (QStringList{QStringLiteral("库是只读的"), QStringLiteral("片段 | 的修改时间"), QStringLiteral("中文"),
                                  QStringLiteral("a.md")}));
}

// Every failure a user can see reads in both languages: no failure in the sources brings words of its own
// (Han characters in a literal of a statement that throws or makes one); they take a member of the tables,
// which hold every text in both languages (TextTables.AuditEveryEntryInBothLanguages), and the screens and
// the console word them in their own language (describeFailure, describeIn).
TEST(FailureTexts, NoFailureInTheSourcesIsWordedOutsideTheTables)
{
    // The second range holds full-width forms, so Chinese punctuation such as ： is caught even
    // without a Han character.
    static const QRegularExpression han(QStringLiteral("[\\x{3400}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
    const QString sources = QStringLiteral(VELUMO_FIXTURES "/../../src");
    int files = 0;
    for (QDirIterator it(sources, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ++files;
        for (const Statement& statement : failureStatements(QString::fromUtf8(file.readAll())))
            for (const QString& literal : statement.literals)
                EXPECT_FALSE(han.match(literal).hasMatch()) << file.fileName().toStdString() << ": " << statement.code.toStdString();
    }
    // A wrong path would find no files and pass without checking anything; the count rules that
    // out.
    EXPECT_GT(files, 500);
}

} // namespace
