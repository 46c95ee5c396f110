/*
 * Covers how a written link finds a file of the library and how links are rewritten when files
 * move. LinkResolver picks a path for a wiki target, resolveRelative and hrefTarget handle
 * ordinary hrefs seen from a page, and rewriteLinks compares a resolver of the old paths with one
 * of the new. Besides the tables, one test checks the resolver against a slower, plainly written
 * copy of its rule.
 */
#include "markdown/links.h"

#include "kit/text/text.h"

#include <gtest/gtest.h>

using namespace velumo;

namespace {

std::string orNone(const std::optional<QString>& path)
{
    return path ? path->toStdString() : "<none>";
}

// Builds the library after the move from the one before it, keeping paths that have no entry in
// moves. The resolver for the new paths is passed first, the one for the old paths second.
QString rewrite(const QString& text, const QStringList& before, const QHash<QString, QString>& moves, int* count = nullptr)
{
    QStringList after;
    for (const QString& path : before)
        after << moves.value(path, path);
    const auto [n, result] = rewriteLinks(text, LinkResolver(after), LinkResolver(before), moves);
    if (count)
        *count = n;
    return result;
}

} // namespace

TEST(LinkResolver, ResolvesTargets)
{
    // The three libraries each test one rule: the path with the fewest folders wins, only pages
    // may be named without their extension, and at equal depth the smaller path wins, where "B"
    // sorts before "a". A bare name ignores case, but a target with a slash must match exactly, so
    // "a/note" does not find "a/Note.md".
    const LinkResolver notes({"Note.md", "a/Note.md", "b/c/note.md"});
    const LinkResolver pictures({"img/pic.png", "notes/pic.md"});
    const LinkResolver cased({"a/x.md", "B/x.md"});
    const struct {
        const LinkResolver& resolver;
        const char* target;
        const char* path;
    } cases[] = {
        {notes, "Note", "Note.md"},        {notes, "note", "Note.md"},
        {notes, "NOTE.md", "Note.md"},     {notes, " a/Note ", "a/Note.md"},
        {notes, "//a/Note.md", "a/Note.md"}, {notes, "a/note", "<none>"},
        {notes, "b/c/note", "b/c/note.md"}, {notes, "", "<none>"},
        {notes, " \t", "<none>"},          {notes, "/", "<none>"},
        {pictures, "pic", "notes/pic.md"}, {pictures, "pic.png", "img/pic.png"},
        {pictures, "img/pic", "<none>"},   {pictures, "PIC.PNG", "img/pic.png"},
        {cased, "x", "B/x.md"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orNone(c.resolver.resolve(QString::fromUtf8(c.target))), c.path) << c.target;
    // Cutting ".notes" at its dot would leave an empty name, which an empty target must not match.
    // A dot at the start of a name begins no extension.
    EXPECT_FALSE(LinkResolver({".notes"}).resolve("").has_value());
    EXPECT_EQ(orNone(LinkResolver({"x/.notes"}).resolve(".notes")), "x/.notes");
}

TEST(LinkResolver, ResolvesAsLoweringEveryNameWould)
{
    // The resolver compares in place; the plain rule lowers each base name and cuts its extension off.
    const auto plain = [](const QStringList& paths, const QString& target) -> std::optional<QString> {
        QString wanted = kit::trimBlank(target);
        while (wanted.startsWith(QLatin1Char('/')))
            wanted.remove(0, 1);
        if (wanted.isEmpty())
            return std::nullopt;
        const bool byPath = wanted.contains(QLatin1Char('/'));
        if (!byPath)
            wanted = wanted.toLower();
        const auto cut = [](const QString& path) {
            const int slash = path.lastIndexOf(QLatin1Char('/'));
            const int dot = path.mid(slash + 1).lastIndexOf(QLatin1Char('.'));
            // The dot is counted from the start of the base name, so one inside a folder name is
            // not taken for an extension. For "x/.hidden.md" slash is 1 and dot is 7, which keeps
            // the first 9 characters, "x/.hidden".
            return dot > 0 ? path.left(slash + 1 + dot) : path;
        };
        std::optional<QString> best;
        for (const QString& path : paths) {
            const QString compared = byPath ? path : path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toLower();
            // The full name matches any file; the name without its extension matches pages only.
            if (compared != wanted && (cut(compared) != wanted || !isPagePath(path)))
                continue;
            const int depth = path.count(QLatin1Char('/'));
            if (!best || depth < best->count(QLatin1Char('/')) || (depth == best->count(QLatin1Char('/')) && path < *best))
                best = path;
        }
        return best;
    };
    // Lowering some of these names changes their length or crosses alphabets: "İ" becomes two code
    // units and the Kelvin sign becomes a plain "k". A comparison in place that assumes one unit
    // for one unit would fail here.
    const QStringList paths = QString::fromUtf8(
        "İstanbul.md|x/i̇stanbul.md|ΣΟΦΙΑ.md|Straße.txt|a/STRASSE.md|Ǆ.txt|\u212Aelvin.md|kelvin.png|.md|x/.hidden.md|"
        "a.b/c|dir.d/file.md|Ünï/Côte.MD|y/côte.md|Note.tar.gz|Note.MD|b/NOTE|Ab/x.md|ab/x.md")
        .split(QLatin1Char('|'));
    const LinkResolver resolver(paths);
    const QStringList targets = QString::fromUtf8(
        "istanbul|İSTANBUL|i̇stanbul.md|σοφια|ΣΟΦΙΑ.MD|straße|strasse|STRASSE.MD|ǆ.txt|ǅ|kelvin|KELVIN.MD|md|.md|"
        ".hidden|hidden|c|a.b/c|dir.d/file|DIR.D/FILE|ünï/côte|Ünï/Côte|Ünï/Côte.MD|CÔTE|note|note.tar|note.tar.gz|"
        "b/NOTE|ab/x|Ab/x.md|x|/x| x ")
        .split(QLatin1Char('|'));
    for (const QString& target : targets)
        EXPECT_EQ(orNone(resolver.resolve(target)), orNone(plain(paths, target))) << target.toStdString();
}

TEST(LinkResolver, ResolvesRelativeHrefsInsideTheLibraryOnly)
{
    // Percent escapes are decoded before the path is split, so an encoded slash separates folders
    // and encoded dots climb like plain ones. From notes/, "img/../../../pic.png" goes into img,
    // back to notes, up to the root and then above it, which gives no path. If the decoded bytes
    // are not UTF-8, the href is kept as written, "%20" included.
    const struct {
        const char* page;
        const char* href;
        const char* path;
    } cases[] = {
        {"notes/day.md", "img/a%20b.png", "notes/img/a b.png"},
        {"notes/day.md", "../pic.png", "pic.png"},
        {"notes/day.md", "../../pic.png", "<none>"},
        {"notes/day.md", "img/../../../pic.png", "<none>"},
        {"notes/day.md", "/pic.png", "<none>"},
        {"notes/day.md", "%2Fpic.png", "<none>"},
        {"notes/day.md", "a%2Fb.png", "notes/a/b.png"},
        {"notes/day.md", "a%2F%2E%2E%2F..%2F..%2Fx", "<none>"},
        {"notes/day.md", "a//b/./c/", "notes/a/b/c"},
        {"notes/day.md", "%E4%BD%A0.png", "notes/\xe4\xbd\xa0.png"},
        {"notes/day.md", "%FF%20.png", "notes/%FF%20.png"},
        {"notes/day.md", "a%00.png", "<none>"},
        {"day.md", "./x.png", "x.png"},
        {"day.md", "..", "<none>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orNone(LinkResolver::resolveRelative(c.page, QString::fromUtf8(c.href))), c.path) << c.href;
}

// A clicked link leads outside only for web and mail addresses, into the library only by a relative path.
TEST(HrefTarget, WebAndMailOutsideRelativePathsInsideAndNothingElse)
{
    using Kind = HrefTarget::Kind;
    // Schemes are matched without regard to case, and one that is not listed as external leads
    // nowhere. A fragment is cut off before the path is resolved, and one standing alone has no
    // target. The path stays empty unless the kind is file.
    const struct {
        const char* href;
        Kind kind;
        const char* path;
    } cases[] = {
        {"https://example.com/a?b#c", Kind::external, ""},
        {"HTTP://example.com", Kind::external, ""},
        {"mailto:a@example.com", Kind::external, ""},
        {"javascript:alert(1)", Kind::none, ""},
        {"file:///etc/passwd", Kind::none, ""},
        {"ssh://host", Kind::none, ""},
        {"velumo-embed:x", Kind::none, ""},
        {"", Kind::none, ""},
        {"#top", Kind::none, ""},
        {"/etc/passwd", Kind::none, ""},
        {"../../out.md", Kind::none, ""},
        {"Other%20Page.md", Kind::file, "notes/Other Page.md"},
        {"../b.md#part", Kind::file, "b.md"},
        {"img/photo.png", Kind::file, "notes/img/photo.png"},
    };
    for (const auto& c : cases) {
        const HrefTarget target = hrefTarget(QStringLiteral("notes/day.md"), QString::fromUtf8(c.href));
        EXPECT_EQ(target.kind, c.kind) << c.href;
        EXPECT_EQ(target.path, QString::fromUtf8(c.path)) << c.href;
    }
}

TEST(RewriteLinks, MoveKeepsTheWrittenForm)
{
    // Only the last three links to the plan count. [[Plan]] and ![[Plan.md]] still find the moved
    // page and read the same afterwards, [[plan|see]] takes the case of the file name, and the two
    // written as paths get the new folder, the second losing its inner blanks.
    const QStringList library = {"notes/Plan.md", "other/Note.md"};
    int count = 0;
    const QString text = rewrite("[[Plan]] ![[Plan.md]] [[plan|see]] [[notes/Plan]] [[ notes/Plan.md |x]] [[Note]]",
                                 library, {{"notes/Plan.md", "archive/Plan.md"}}, &count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(text, "[[Plan]] ![[Plan.md]] [[Plan|see]] [[archive/Plan]] [[archive/Plan.md|x]] [[Note]]");
}

TEST(RewriteLinks, RenameKeepsExtensionAndAlias)
{
    const QHash<QString, QString> rename = {{"notes/Plan.md", "notes/Goals.md"}};
    EXPECT_EQ(rewrite("[[Plan]] [[Plan.md]] ![[Plan\\|alt]]", {"notes/Plan.md"}, rename),
              "[[Goals]] [[Goals.md]] ![[Goals\\|alt]]");
    // Another Goals nearer the root takes the short form: the link falls back to the path.
    EXPECT_EQ(rewrite("[[Plan]] [[Goals]]", {"notes/Plan.md", "Goals.md"}, rename), "[[notes/Goals]] [[Goals]]");
    // Attachments keep their extension; a page that becomes an attachment gains one.
    EXPECT_EQ(rewrite("![[pic.png]]", {"img/pic.png"}, {{"img/pic.png", "img/photo.png"}}), "![[photo.png]]");
    // Plan.bin is no page, so the bare name would no longer find it.
    EXPECT_EQ(rewrite("[[Plan]]", {"Plan.md"}, {{"Plan.md", "Plan.bin"}}), "[[Plan.bin]]");
}

TEST(RewriteLinks, LeavesCodeAndUnmovedLinksAlone)
{
    const QStringList library = {"Plan.md"};
    const QHash<QString, QString> rename = {{"Plan.md", "Goals.md"}};
    // The single backtick does not end the double-backtick span, and three backticks do not close
    // a fence of four. The line starting with four does close it, though its own link is still
    // left alone.
    const QString untouched = "`[[Plan]]` ``a ` [[Plan]]``\n"
                              "````\n[[Plan]]\n```\n[[Plan]]\n```` [[Plan]]\n";
    // A fence that is never closed runs to the end of the text, and its opening line counts as
    // code too.
    const QString unclosed = "\n~~~ [[Plan]]\n[[Plan]]";
    // Starts at -1, a value no rewrite reports, so the checks show that the count was really set.
    int count = -1;
    // Four spaces of indent do not make a line code here, so its [[Plan]] is the one link
    // rewritten.
    EXPECT_EQ(rewrite(untouched + "    [[Plan]] [[Missing]]" + unclosed, library, rename, &count),
              untouched + "    [[Goals]] [[Missing]]" + unclosed);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(rewrite("```\n[[Plan]]", library, rename, &count), "```\n[[Plan]]");
    EXPECT_EQ(count, 0);
    EXPECT_EQ(rewrite("[[Plan]]", library, {}, &count), "[[Plan]]");
    EXPECT_EQ(count, 0);
}
