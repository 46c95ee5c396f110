#pragma once
// What the index records of one page's text besides the text itself: its tags and its wiki link targets.

#include <QStringList>

namespace velumo {

struct PageTerms {
    QStringList tags;  // distinct, first occurrence kept, compared exactly
    QStringList links; // distinct link and embed targets as written; Markdown pages only
};

// A Markdown page takes its tags from the front matter and the inline tags of its body; any other page from
// `metaTags` (its metadata's tags joined with "\n").
PageTerms pageTerms(const QString& format, const QString& text, const QString& metaTags);

// The file name of a path without its last extension (a leading dot does not start one).
QString pageTitle(const QString& path);

} // namespace velumo
