#pragma once
// Saved views: named, stored queries over the pages of a library, one JSON file per view in
// .velumo/views/<id>.json (two-space JSON, no final line feed). Keys this system does not know are kept
// and written back first, in the view object and in its query.

#include "domain/library_model.h"
#include "library/library_store.h"

#include <QList>
#include <optional>

namespace velumo {

enum class ViewSortBy { name, modifiedAt, createdAt };

QString viewSortByName(ViewSortBy sortBy);

class ViewQuery {
public:
    QString text;               // full-text search; empty for none
    QStringList tagsAll;        // every one of these tags
    QStringList tagsAny;        // at least one of these tags; empty for no condition
    QStringList formats;        // format ids, or "code" for every source-code format
    QStringList folders;        // folders (and everything below them)
    std::optional<qint64> modifiedWithinDays;
    kit::Json extra = kit::Json::object();

    static ViewQuery fromJson(const kit::Json& object);
    kit::Json toJson() const;
};

class SmartView {
public:
    SmartView(QString id, QString name, ViewQuery query, ViewSortBy sortBy, bool descending,
              kit::Json extra = kit::Json::object());

    // Throws FormatError msgViewLacksIdOrName without a valid id or a name.
    static SmartView fromJson(const kit::Json& object);
    kit::Json toJson() const;

    // A new view with a new id, sorted by modification time, newest first.
    static SmartView create(const QString& name, const ViewQuery& query);
    // The same id and extra with the four given values.
    SmartView copyWith(bool descending, const QString& name, const ViewQuery& query, ViewSortBy sortBy) const;

    const QString& id() const { return m_id; }
    const QString& name() const { return m_name; }
    const ViewQuery& query() const { return m_query; }
    ViewSortBy sortBy() const { return m_sortBy; }
    bool descending() const { return m_descending; }
    const kit::Json& extra() const { return m_extra; }

private:
    QString m_id;
    QString m_name;
    ViewQuery m_query;
    ViewSortBy m_sortBy;
    bool m_descending;
    kit::Json m_extra;
};

// Reads and writes the view files of one library. Synchronous; runs on the UI loop.
class ViewStore {
public:
    explicit ViewStore(LibraryStore store) : m_store(std::move(store)) {}

    // Every readable view, sorted by name (compareNames). Unreadable or invalid files are skipped
    // silently; a failure to list the folder propagates.
    QList<SmartView> readAll() const;
    // Throws LibraryException msgLibraryReadOnly in a library of a newer format; file-system failures propagate.
    void write(const SmartView& view) const;
    // Deletes <id>.json if it exists; acts only on a valid id (anything else could name another file).
    void remove(const QString& id) const;

private:
    QString folder() const;
    void checkWritable() const;
    LibraryStore m_store;
};

} // namespace velumo
