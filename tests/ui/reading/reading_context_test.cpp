/*
 * Checks what a page's links and image addresses lead to, using a small library on disk and
 * callbacks that log what they are given. A tapped link ends in one logged call, for a page or
 * file, a missing target or an outside address, or in none at all. Image addresses are not tapped
 * but resolved to a value that names a file, a web address or nothing.
 */
#include "ui/reading/reading_context.h"

#include "support/test_files.h"

#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::test;

namespace {

// A library with a page at its root, a page and a picture in "sub", and what the callbacks were given.
struct Library {
    QTemporaryDir dir;
    QStringList calls;
    ReadingContext context;

    Library()
    {
        for (const char* path : {"page.md", "sub/other.md", "sub/pic.png", "notes.txt"})
            writeFile(dir.path() + QLatin1Char('/') + QLatin1String(path), "x");
        context.libraryRoot = dir.path();
        context.pagePath = QStringLiteral("page.md");
        // The same paths as written above; keep the two lists equal, so that what the resolver
        // knows also exists on disk.
        context.resolver = LinkResolver({"page.md", "sub/other.md", "sub/pic.png", "notes.txt"});
        // The callbacks write to this object through its address, so it must stay where it was
        // built.
        context.onOpenPage = [this](const QString& path) { calls << "open " + path; };
        context.onMissing = [this](const QString& target) { calls << "missing " + target; };
        context.onExternal = [this](const QUrl& uri) { calls << "external " + uri.toString(); };
    }
};

} // namespace

TEST(ReadingContext, linksFollowTheirSchemeAndStayInsideTheLibrary)
{
    // Paths are relative to "page.md" at the root, so a leading ".." already leaves the library
    // and does nothing. A missing page is reported without ".md" and without its fragment. The
    // fragment is split off before percent signs are decoded: "%23" becomes a "#" inside the name
    // and does not start a fragment. Schemes other than http, https and mailto are ignored.
    const struct {
        const char* href;
        const char* call;   // "" for nothing
    } cases[] = {
        {"sub/other.md", "open sub/other.md"},
        {"./sub/other.md", "open sub/other.md"},
        {"sub/missing.md", "missing sub/missing"},
        {"sub/missing", "missing sub/missing"},
        {"sub/other.md#intro", "open sub/other.md"},
        {"sub/other.md#", "open sub/other.md"},
        {"sub/missing.md#intro", "missing sub/missing"},
        {"sub/other%23intro.md", "missing sub/other#intro"},
        {"#intro", ""},
        {"../other.md#intro", ""},
        {"../other.md", ""},
        {"sub/../../outside.md", ""},
        {"/etc/passwd", ""},
        {"sub/pic.png", ""},
        {"notes.txt", "open notes.txt"},
        {"https://example.org/a?b=1", "external https://example.org/a?b=1"},
        {"HTTP://example.org", "external http://example.org"},
        {"mailto:someone@example.org", "external mailto:someone@example.org"},
        {"ftp://example.org/file", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        // A new library for each case keeps the log of one link out of the next.
        Library library;
        library.context.tapHref(QString::fromUtf8(c.href));
        EXPECT_EQ(library.calls.join(';'), QString::fromUtf8(c.call)) << c.href;
    }
}

TEST(ReadingContext, wikiLinksOpenPagesAndReportMissingTargetsAsWritten)
{
    // A bare name is found in a subfolder, so "other" opens "sub/other.md". A missing target keeps
    // its spelling. A picture is found but is not a page, so nothing is called, not even the
    // callback for missing targets.
    const struct {
        const char* target;
        const char* call;
    } cases[] = {
        {"other", "open sub/other.md"},
        {"sub/other", "open sub/other.md"},
        {"No Such Page", "missing No Such Page"},
        {"pic.png", ""},
    };
    for (const auto& c : cases) {
        Library library;
        library.context.tapWiki(QString::fromUtf8(c.target));
        EXPECT_EQ(library.calls.join(';'), QString::fromUtf8(c.call)) << c.target;
    }
}

TEST(ReadingContext, imagesComeFromEmbedsRelativePathsOrTheWeb)
{
    using Kind = ImageSource::Kind;
    Library library;
    // Moves the starting point into "sub", so "pic.png" means "sub/pic.png" and "../sub/pic.png"
    // leads to the same file, while "../../outside.png" leaves the library.
    library.context.pagePath = QStringLiteral("sub/other.md");
    // An empty expected value means no source at all. Missing files, paths outside the library and
    // unsupported schemes, inline data included, give the same result, so a caller cannot tell
    // them apart.
    const struct {
        const char* src;
        ImageSource expected;
    } cases[] = {
        {"velumo-embed:pic.png", {Kind::file, "sub/pic.png", {}}},
        {"pic.png", {Kind::file, "sub/pic.png", {}}},
        {"../sub/pic.png", {Kind::file, "sub/pic.png", {}}},
        {"https://example.org/p.png", {Kind::web, {}, QUrl("https://example.org/p.png")}},
        {"velumo-embed:nothing.png", {}},
        {"missing.png", {}},
        {"../../outside.png", {}},
        {"ftp://example.org/p.png", {}},
        {"data:image/png;base64,AAAA", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(library.context.imageSource(QString::fromUtf8(c.src)), c.expected) << c.src;
}
