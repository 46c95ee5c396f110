#pragma once
// The schema of a library's index database and what runs each time the file is opened.
//
// Tables: indexed_pages (one row per indexed live page; its row_id is also the page's row in fts),
// indexed_files (the stored file snapshot), orphans, settings (the tokenizer in use), page_tags,
// page_links, and the contentless FTS5 table fts(title, body). The version lives in user_version.
//
// Everything here runs on the database worker that owns the connection.

#include "kit/sql/database.h"

#include <QString>

namespace velumo {

class IndexDb {
public:
    static constexpr int schemaVersion = 2;
    // The "tokenizer" setting of the current way of splitting text into words.
    static constexpr const char* tokenizerVersion = "3";
    // The arguments of the built-in "unicode61" tokenizer in the full-text table's declaration.
    static constexpr const char* tokenizerArguments[] = {"remove_diacritics", "2"};

    // Brings the database to the current schema: creates a new one, upgrades version 1, switches to WAL
    // (checked) and makes sure the indexes exist. Throws SqlException; the schema change is all-or-nothing.
    static void migrate(kit::sql::Database& db);

    // Empties the page index (pages, fts, tags, links) when the stored tokenizer is not the current one,
    // in one transaction; the file snapshot and the orphans stay.
    static void checkTokenizer(kit::sql::Database& db);

    // The indexes of page_tags and page_links beside their keys. A synchronisation that fills the empty tables
    // drops them inside its transaction and builds them again from the finished tables.
    static void createTermIndexes(kit::sql::Database& db);
    static void dropTermIndexes(kit::sql::Database& db);
};

} // namespace velumo
