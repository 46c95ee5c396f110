#include "import/import_planner.h"

#include "domain/page_format.h"
#include "kit/fs/atomic_write.h"
#include "kit/text/text.h"
#include "library/library_editor.h"
#include "markdown/front_matter.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace velumo {
namespace {

// The longest name given to a file or folder, in bytes of UTF-8: a file system's names hold 255 bytes, and
// an imported page must stay one that can be saved through its temporary sibling.
constexpr qsizetype kMaxNameBytes = 255 - kit::kTemporarySiblingExtraBytes;
// The longest extension a file keeps, so that its name always has room left for the rest.
constexpr qsizetype kMaxExtensionBytes = 64;

// What a notes file's name adds to the name of the file it belongs to, before its ".md".
const QString kNotesSuffix = QStringLiteral(".notes");

const QHash<QString, QString>& typeExtensions()
{
    static const QHash<QString, QString> table = {
        {"public.plain-text", "txt"},
        {"public.utf8-plain-text", "txt"},
        {"public.text", "txt"},
        {"net.daringfireball.markdown", "md"},
        {"public.markdown", "md"},
        {"public.json", "json"},
        {"public.yaml", "yaml"},
        {"public.python-script", "py"},
        {"public.ruby-script", "rb"},
        {"public.perl-script", "pl"},
        {"public.php-script", "php"},
        {"public.shell-script", "sh"},
        {"public.objective-c-source", "m"},
        {"public.objective-c-plus-plus-source", "mm"},
        {"public.c-source", "c"},
        {"public.c-header", "h"},
        {"public.c-plus-plus-source", "cpp"},
        {"public.c-plus-plus-header", "hpp"},
        {"public.swift-source", "swift"},
        {"com.sun.java-source", "java"},
        {"com.netscape.javascript-source", "js"},
        {"public.html", "html"},
        {"public.xml", "xml"},
        {"public.css", "css"},
        {"public.sql", "sql"},
    };
    return table;
}

const QHash<QString, QString>& syntaxExtensions()
{
    static const QHash<QString, QString> table = {
        {"objectivec", "m"}, {"objective-c", "m"}, {"objc", "m"},         {"python", "py"},
        {"javascript", "js"}, {"typescript", "ts"}, {"ruby", "rb"},       {"perl", "pl"},
        {"shell", "sh"},     {"bash", "sh"},        {"markdown", "md"},   {"cplusplus", "cpp"},
        {"csharp", "cs"},    {"actionscript", "as"}, {"text", "txt"},     {"plain", "txt"},
    };
    return table;
}

QString join(const QString& folder, const QString& name)
{
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

// Ordinal comparison of lower-cased texts.
bool lowerLess(const QString& a, const QString& b)
{
    return a.toLower().compare(b.toLower()) < 0;
}

// The extension as a file name may carry it: each character sanitizeName would replace becomes "-".
QString cleanExtension(const QString& extension)
{
    QString clean = extension;
    for (QChar& c : clean) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || u == '/' || u == '\\' || u == ':' || u == '*' || u == '?' || u == '"'
            || u == '<' || u == '>' || u == '|')
            c = QLatin1Char('-');
    }
    return clean;
}

// The text after the last "." of a name, in its own case; empty when there is no ".", when the only "." is
// the first character, or when the name ends with it.
QString extensionOf(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1);
}

QString withoutExtension(const QString& name)
{
    const QString extension = extensionOf(name);
    return extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
}

QString lastSegment(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString trimEnd(const QString& text)
{
    int end = text.size();
    while (end > 0 && kit::isBlank(text.at(end - 1).unicode()))
        --end;
    return text.left(end);
}

// How many snippets are planned between two reports of the progress.
constexpr qsizetype kProgressEvery = 500;

class Planner {
public:
    Planner(const SnLibrary& library, const ImportOptions& options, const PlanProgress& progress)
        : m_library(library), m_options(options), m_progress(progress)
    {
    }

    ImportPlan run()
    {
        m_plan.sourceFolders = m_library.folders.size();
        m_plan.sourceSnippets = m_library.snippets.size();
        m_plan.sourceAssets = m_library.assets.size();
        m_plan.sourceTags = m_library.tags.size();
        m_plan.skippedSearches = m_library.skippedSearches;

        // Group folders and snippets by the folder they belong to; the empty key is the top level, which
        // also takes everything whose folder is not in the export.
        for (const auto& [id, folder] : m_library.folders) {
            const bool inFolder = folder.parentId && m_library.folders.contains(*folder.parentId);
            m_groups[inFolder ? *folder.parentId : QString()].folders.append(&folder);
        }
        for (const auto& [id, snippet] : m_library.snippets) {
            const bool inFolder = snippet.folderId && m_library.folders.contains(*snippet.folderId);
            m_groups[inFolder ? *snippet.folderId : QString()].snippets.append(&snippet);
        }
        // Folders not reachable from the top level (rings of folders that are each other's parents) are
        // never visited, and neither are their snippets.
        addContainer(QString(), QString());
        if (m_progress)
            m_progress(m_library.snippets.size(), m_library.snippets.size());
        return std::move(m_plan);
    }

private:
    struct Group {
        QList<const SnFolder*> folders;
        QList<const SnSnippet*> snippets;
    };

    struct Claimed {
        QString name;
        // The name was cut to fit.
        bool shortened = false;
    };

    void addContainer(const QString& groupKey, const QString& path)
    {
        const auto it = m_groups.constFind(groupKey);
        if (it == m_groups.constEnd())
            return;
        QList<const SnFolder*> folders = it->folders;
        std::stable_sort(folders.begin(), folders.end(), [](const SnFolder* a, const SnFolder* b) {
            if (a->sort != b->sort)
                return a->sort < b->sort;
            return lowerLess(a->name, b->name);
        });
        for (const SnFolder* folder : folders) {
            if (m_visited.contains(folder->id))
                continue;
            m_visited.insert(folder->id);
            const QString wanted = folder->name.isEmpty() ? QStringLiteral("未命名") : folder->name;
            const Claimed claimed = claim(path, wanted);
            const QString folderPath = join(path, claimed.name);
            noteRename(folderPath, folder->name, claimed);
            m_plan.folders.append(folderPath);
            addContainer(folder->id, folderPath);
        }
        QList<const SnSnippet*> snippets = it->snippets;
        std::stable_sort(snippets.begin(), snippets.end(),
                         [](const SnSnippet* a, const SnSnippet* b) { return lowerLess(a->name, b->name); });
        for (const SnSnippet* snippet : snippets) {
            addSnippet(*snippet, path);
            if (m_progress && ++m_planned % kProgressEvery == 0)
                m_progress(m_planned, m_library.snippets.size());
        }
    }

    void addSnippet(const SnSnippet& snippet, const QString& folder)
    {
        QStringList tagNames;
        for (const QString& id : snippet.tagIds) {
            if (const QString* name = m_library.tags.find(id))
                tagNames.append(*name);
        }
        const QStringList tags = normalizeTags(tagNames);

        QList<const SnAsset*> assets;
        for (const QString& id : snippet.assetIds) {
            if (const SnAsset* asset = m_library.assets.find(id))
                assets.append(asset);
            else
                note(ImportNoteKind::missingAsset, snippet.name, id);
        }
        std::stable_sort(assets.begin(), assets.end(), [](const SnAsset* a, const SnAsset* b) {
            if (a->sort != b->sort)
                return a->sort < b->sort;
            return lowerLess(a->path.value_or(QString()), b->path.value_or(QString()));
        });

        if (assets.isEmpty()) {
            const Claimed claimed = claim(folder, snippet.name, QStringLiteral("txt"));
            const QString page = join(folder, claimed.name + QStringLiteral(".txt"));
            noteRename(page, snippet.name, claimed);
            note(ImportNoteKind::emptySnippet, page, QString());
            m_plan.files.append(PlannedFile{page, QByteArray(), snippet.locked, tags, modifiedOf(snippet), false});
            return;
        }

        const bool several = assets.size() > 1;
        QString target = folder;
        if (several) {
            const Claimed claimed = claim(folder, snippet.name);
            target = join(folder, claimed.name);
            noteRename(target, snippet.name, claimed);
            m_plan.folders.append(target);
        }

        for (const SnAsset* asset : assets) {
            const QString path = kit::trimBlank(asset->path.value_or(QString()));
            const QString extension = extensionOf(lastSegment(path));
            const QString pathStem = extension.isEmpty() ? path : path.left(path.size() - extension.size() - 1);
            QString stem = several ? pathStem : snippet.name;
            const bool stemGiven = several && !stem.isEmpty();
            if (stem.isEmpty())
                stem = snippet.name;

            const bool isText = kit::isValidUtf8(asset->content);
            QString finalExtension = extension;
            const bool known = !extension.isEmpty()
                               && classifyFileName(QStringLiteral("x.") + extension) != FileKind::ignored;
            if (isText && !known) {
                finalExtension = extensionForUti(asset->uti).value_or(QStringLiteral("txt"));
                if (several && !extension.isEmpty())
                    stem = path;
            }

            const PlannedFile& file = addFile(target, stem, finalExtension, asset->content,
                                              stemGiven ? stem : snippet.name, snippet, tags);
            if (!isText)
                note(ImportNoteKind::savedRaw, file.path, QString());
            else if (!extension.isEmpty() && finalExtension != extension)
                note(ImportNoteKind::unknownExtension, file.path, extension);

            const QString notes = asset->notes.value_or(QString());
            if (m_options.notesAsFiles && !kit::trimBlank(notes).isEmpty()) {
                const QString fileStem = withoutExtension(lastSegment(file.path));
                addFile(target, fileStem, QStringLiteral("md"), (trimEnd(notes) + QLatin1Char('\n')).toUtf8(),
                        fileStem + kNotesSuffix, snippet, {}, kNotesSuffix);
            }
        }
    }

    // Plans one file and gives it (valid until the next file is planned). A notes file passes kNotesSuffix
    // as `notesSuffix`: its stem is the planned file's, and the suffix stays when the name is cut.
    const PlannedFile& addFile(const QString& folder, const QString& stem, const QString& extension,
                               const QByteArray& content, const QString& originalName, const SnSnippet& snippet,
                               const QStringList& tags, const QString& notesSuffix = {})
    {
        // A kept extension may hold characters a file name must not (replaced like a name's) or leave no room
        // for the rest of the name (cut).
        const QString cleaned = cleanExtension(extension);
        const QString safeExtension = kit::cutToUtf8Bytes(cleaned, kMaxExtensionBytes);
        Claimed claimed = claim(folder, stem, safeExtension, notesSuffix);
        claimed.shortened = claimed.shortened || safeExtension != cleaned;
        const QString name = extension.isEmpty() ? claimed.name : claimed.name + QLatin1Char('.') + safeExtension;
        const QString path = join(folder, name);
        if (safeExtension != extension)
            noteRename(path, originalName + QLatin1Char('.') + extension,
                       {claimed.name + QLatin1Char('.') + safeExtension, claimed.shortened});
        else
            noteRename(path, originalName, claimed);

        QByteArray bytes = content;
        const auto format = formatForFileName(name);
        const bool markdown = format && format->isMarkdown();
        if (markdown && !tags.isEmpty()) {
            if (const auto text = kit::decodeUtf8Strict(content))
                bytes = setFrontmatterTags(*text, tags).toUtf8();
        }
        m_plan.files.append(PlannedFile{path, bytes, snippet.locked, markdown ? QStringList() : tags,
                                        modifiedOf(snippet), !notesSuffix.isEmpty()});
        return m_plan.files.last();
    }

    std::optional<Timestamp> modifiedOf(const SnSnippet& snippet) const
    {
        return m_options.keepModified ? snippet.modified : std::nullopt;
    }

    // Claims sanitizeName(wanted) followed by `suffix` in the folder, numbered " 2", " 3", … when its lower
    // case is taken, and gives it in its case. Where the name with the file's `extension` would be longer
    // than kMaxNameBytes, sanitizeName(wanted) is cut short to fit; the suffix and the number are kept.
    // The numbering goes on from the number after the last one this name was given (or found taken), so that
    // many snippets of one name cost one try each instead of one for each name before them.
    Claimed claim(const QString& folder, const QString& wanted, const QString& extension = {},
                  const QString& suffix = {})
    {
        Names& names = m_claimed[folder];
        const QString candidate = sanitizeName(wanted);
        const qsizetype room = kMaxNameBytes - (extension.isEmpty() ? 0 : extension.toUtf8().size() + 1);
        Claimed claimed;
        const auto fitted = [&](const QString& tail) -> QString {
            const QString kept = kit::cutToUtf8Bytes(candidate, room - tail.toUtf8().size());
            claimed.shortened = kept.size() < candidate.size();
            return kept + tail;
        };
        // Everything that decides the names tried: the same key gives the same name for each number.
        const QString key = QString::number(room) + QChar(0) + suffix + QChar(0) + candidate;
        const auto next = names.nextNumber.constFind(key);
        int n = next == names.nextNumber.constEnd() ? 1 : *next;
        claimed.name = n == 1 ? fitted(suffix) : fitted(suffix + QLatin1Char(' ') + QString::number(n));
        while (names.taken.contains(claimed.name.toLower()))
            claimed.name = fitted(suffix + QLatin1Char(' ') + QString::number(n = std::max(n + 1, 2)));
        names.taken.insert(claimed.name.toLower());
        names.nextNumber.insert(key, std::max(n + 1, 2));
        return claimed;
    }

    void noteRename(const QString& path, const QString& wanted, const Claimed& claimed)
    {
        if (claimed.shortened)
            note(ImportNoteKind::renamedTooLong, path, wanted);
        else if (sanitizeName(wanted) != wanted)
            note(ImportNoteKind::renamedInvalid, path, wanted);
        else if (claimed.name != wanted)
            note(ImportNoteKind::renamedDuplicate, path, wanted);
    }

    void note(ImportNoteKind kind, const QString& path, const QString& detail)
    {
        m_plan.notes.append(ImportNote{kind, path, detail});
    }

    const SnLibrary& m_library;
    const ImportOptions m_options;
    const PlanProgress& m_progress;
    qsizetype m_planned = 0;
    ImportPlan m_plan;
    QHash<QString, Group> m_groups;
    QSet<QString> m_visited;
    // The names claimed in a folder, in lower case, and for each name wanted the number to try next.
    struct Names {
        QSet<QString> taken;
        QHash<QString, int> nextNumber;
    };
    QHash<QString, Names> m_claimed;
};

} // namespace

QString importNoteKindName(ImportNoteKind kind)
{
    switch (kind) {
    case ImportNoteKind::renamedDuplicate: return QStringLiteral("renamedDuplicate");
    case ImportNoteKind::renamedInvalid: return QStringLiteral("renamedInvalid");
    case ImportNoteKind::renamedTooLong: return QStringLiteral("renamedTooLong");
    case ImportNoteKind::unknownExtension: return QStringLiteral("unknownExtension");
    case ImportNoteKind::savedRaw: return QStringLiteral("savedRaw");
    case ImportNoteKind::emptySnippet: return QStringLiteral("emptySnippet");
    case ImportNoteKind::missingAsset: return QStringLiteral("missingAsset");
    case ImportNoteKind::writeFailed: break;
    }
    return QStringLiteral("writeFailed");
}

bool PlannedFile::isPage() const
{
    return formatForFileName(lastSegment(path)).has_value();
}

qsizetype ImportPlan::pages() const
{
    return std::count_if(files.begin(), files.end(), [](const PlannedFile& f) { return f.isPage() && !f.isNotes; });
}

qsizetype ImportPlan::notesFiles() const
{
    return std::count_if(files.begin(), files.end(), [](const PlannedFile& f) { return f.isNotes; });
}

qsizetype ImportPlan::otherFiles() const
{
    return std::count_if(files.begin(), files.end(), [](const PlannedFile& f) { return !f.isPage(); });
}

ImportPlan planImport(const SnLibrary& library, const ImportOptions& options, const PlanProgress& progress)
{
    return Planner(library, options, progress).run();
}

std::optional<QString> extensionForUti(const std::optional<QString>& uti)
{
    if (!uti)
        return std::nullopt;
    const QString key = kit::trimBlank(*uti).toLower();
    if (const auto it = typeExtensions().constFind(key); it != typeExtensions().constEnd())
        return *it;
    static const QString syntaxPrefix = QStringLiteral("com.snipora.content.syntax.");
    if (!key.startsWith(syntaxPrefix))
        return std::nullopt;
    const QString syntax = key.mid(syntaxPrefix.size());
    if (const auto it = syntaxExtensions().constFind(syntax); it != syntaxExtensions().constEnd())
        return *it;
    if (formatForFileName(QStringLiteral("x.") + syntax))
        return syntax;
    return std::nullopt;
}

qsizetype assetsWithNotes(const SnLibrary& library)
{
    qsizetype count = 0;
    for (const auto& [id, asset] : library.assets) {
        if (asset.notes && !kit::trimBlank(*asset.notes).isEmpty())
            ++count;
    }
    return count;
}

} // namespace velumo
