#pragma once
// The metadata records of a library: PageMeta (one file per page in .velumo/pages) and LibraryInfo
// (.velumo/library.json), with their JSON forms. Keys this system does not know are kept in `extra`
// and written back first.
//
// A PageMeta is implicitly shared: copying one (lists of ten thousand pages are copied on every change of the
// library) copies a pointer, and copies that share their data compare equal without looking at the fields.

#include "domain/page_format.h"
#include "domain/timestamp.h"
#include "kit/json/json.h"
#include "l10n/failure.h"

#include <QSharedData>
#include <QStringList>

namespace velumo {

// Metadata validation failure.
VELUMO_FAILURE(FormatError);

class PageMeta {
public:
    PageMeta(QString id, QString path, PageFormat format, bool readOnly, QStringList tags, QString contentHash,
             Timestamp createdAt, Timestamp modifiedAt, kit::Json extra = kit::Json::object());

    // Builds a record from a decoded JSON object; throws FormatError at the first failing check.
    static PageMeta fromJson(const kit::Json& map);
    // The unrecognised keys first, then id, path, format, readOnly, tags, contentHash, createdAt, modifiedAt.
    kit::Json toJson() const;

    struct Changes {
        std::optional<QString> path;
        std::optional<PageFormat> format;
        std::optional<QStringList> tags;
        std::optional<QString> contentHash;
        std::optional<Timestamp> modifiedAt;
    };
    // A copy with the given fields replaced; id, readOnly, createdAt and extra are always kept.
    PageMeta copyWith(const Changes& changes) const;

    const QString& id() const { return d->id; }
    const QString& path() const { return d->path; }
    const PageFormat& format() const { return d->format; }
    bool readOnly() const { return d->readOnly; }
    const QStringList& tags() const { return d->tags; }
    const QString& contentHash() const { return d->contentHash; }
    Timestamp createdAt() const { return d->createdAt; }
    Timestamp modifiedAt() const { return d->modifiedAt; }
    const kit::Json& extra() const { return d->extra; }

    bool operator==(const PageMeta& other) const;

private:
    struct Data : QSharedData {
        Data(QString id, QString path, PageFormat format, bool readOnly, QStringList tags, QString contentHash,
             Timestamp createdAt, Timestamp modifiedAt, kit::Json extra);
        QString id;
        QString path;
        PageFormat format;
        bool readOnly;
        QStringList tags;
        QString contentHash;
        Timestamp createdAt;
        Timestamp modifiedAt;
        kit::Json extra;
    };
    QSharedDataPointer<Data> d;
};

class LibraryInfo {
public:
    LibraryInfo(qint64 formatVersion, QString libraryId, QString name, Timestamp createdAt,
                kit::Json extra = kit::Json::object());

    static LibraryInfo fromJson(const kit::Json& map);
    // The unrecognised keys first, then formatVersion, libraryId, name, createdAt.
    kit::Json toJson() const;

    qint64 formatVersion() const { return m_formatVersion; }
    const QString& libraryId() const { return m_libraryId; }
    const QString& name() const { return m_name; }
    Timestamp createdAt() const { return m_createdAt; }
    const kit::Json& extra() const { return m_extra; }

private:
    qint64 m_formatVersion;
    QString m_libraryId;
    QString m_name;
    Timestamp m_createdAt;
    kit::Json m_extra;
};

} // namespace velumo

// One pointer: lists hold PageMeta values in place and move them as bytes.
Q_DECLARE_TYPEINFO(velumo::PageMeta, Q_MOVABLE_TYPE);
