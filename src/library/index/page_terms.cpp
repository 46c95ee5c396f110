#include "library/index/page_terms.h"

#include "kit/text/text.h"
#include "markdown/front_matter.h"
#include "markdown/tags.h"
#include "markdown/wiki_syntax.h"

#include <QSet>

namespace velumo {

namespace {

QStringList distinct(const QStringList& texts)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString& text : texts) {
        if (!seen.contains(text)) {
            seen.insert(text);
            result << text;
        }
    }
    return result;
}

} // namespace

PageTerms pageTerms(const QString& format, const QString& text, const QString& metaTags)
{
    PageTerms terms;
    if (format == QLatin1String("markdown")) {
        const Frontmatter front = splitFrontmatter(text);
        terms.tags = distinct(front.tags + extractInlineTags(front.body));
        // Wiki links and embeds are written with "[[", images with "![": a body with neither has no targets
        // and needs no Markdown parse, the costliest step of indexing a page.
        if (front.body.contains(QLatin1String("[[")) || front.body.contains(QLatin1String("![")))
            terms.links = distinct(extractLinkTargets(front.body));
        return terms;
    }
    QStringList tags;
    for (const QString& piece : metaTags.split(QLatin1Char('\n'))) {
        if (!kit::trimBlank(piece).isEmpty())
            tags << piece;
    }
    terms.tags = distinct(tags);
    return terms;
}

QString pageTitle(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

} // namespace velumo
