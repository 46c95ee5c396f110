// Probe functions of the import: parseSnxml, planImport, extensionForUti, isEmptyFolderForImport, noteText,
// reportText.
//
// An SnLibrary is JSON as parseSnxml prints it (asset content in Base64); planImport takes that object, or
// the export's text itself, as `library`. Planned files show their bytes as "text" when they are UTF-8 and
// as "base64" otherwise; a plan is read back in the same form. A note is {"kind", "path", "detail"}, a report
// {"plan", "location", "notes"}; `lang` names the text table ("en" or "zh").

#include "probe.h"

#include "import/import_writer.h"
#include "l10n/l.h"
#include "ui/import/import_report.h"
#include "kit/text/text.h"

namespace velumo::probe {
namespace {

// An absent text becomes null, which optionalMember reads back as absent, so the two directions
// agree.
Json optionalText(const std::optional<QString>& text)
{
    return text ? toJson(*text) : Json();
}

// Uses the ISO form because the readers below pass such texts to Timestamp::parseIso; no time is
// null.
Json timeJson(const std::optional<Timestamp>& time)
{
    return time ? toJson(time->toIso()) : Json();
}

// Reads a member that may be left out. The callers pick the fallback with value_or, or keep the
// empty optional where absence has a meaning of its own, as for parentId.
std::optional<QString> optionalMember(const Json& object, const char* key)
{
    const auto it = object.find(key);
    // The end test must come first, since the iterator may only be dereferenced after it. A
    // missing key and an explicit null give the same empty result.
    return it == object.end() || it->is_null() ? std::nullopt : kit::jsonString(*it);
}

// A missing key gives an empty list. An item that jsonString cannot turn into text becomes an
// empty string instead of being dropped, so the list keeps its length and positions.
QStringList listMember(const Json& object, const char* key)
{
    QStringList list;
    if (const auto it = object.find(key); it != object.end())
        for (const Json& item : *it)
            list.append(kit::jsonString(item).value_or(QString()));
    return list;
}

// Each section is an object keyed by identifier, the layout that libraryFromJson reads. Asset
// content is Base64 because it may hold bytes that are not valid text in JSON.
Json libraryJson(const SnLibrary& library)
{
    Json folders = Json::object(), snippets = Json::object(), assets = Json::object(), tags = Json::object();
    for (const auto& [id, folder] : library.folders)
        folders[kit::toStd(id)] = {{"id", toJson(folder.id)}, {"name", toJson(folder.name)}, {"sort", folder.sort},
                                   {"parentId", optionalText(folder.parentId)}};
    for (const auto& [id, snippet] : library.snippets)
        snippets[kit::toStd(id)] = {{"name", toJson(snippet.name)}, {"modified", timeJson(snippet.modified)},
                                    {"locked", snippet.locked}, {"folderId", optionalText(snippet.folderId)},
                                    {"assetIds", toJson(snippet.assetIds)}, {"tagIds", toJson(snippet.tagIds)}};
    for (const auto& [id, asset] : library.assets)
        assets[kit::toStd(id)] = {{"path", optionalText(asset.path)}, {"uti", optionalText(asset.uti)},
                                  {"notes", optionalText(asset.notes)}, {"sort", asset.sort},
                                  {"content", asset.content.toBase64().toStdString()}};
    for (const auto& [id, name] : library.tags)
        tags[kit::toStd(id)] = toJson(name);
    return {{"folders", folders}, {"snippets", snippets}, {"assets", assets}, {"tags", tags},
            {"skippedSearches", library.skippedSearches}};
}

// The inverse of libraryJson, but lenient, so that a hand-written library can be short: missing
// sections are empty, missing names are empty texts, and missing numbers are 0.
SnLibrary libraryFromJson(const Json& json)
{
    SnLibrary library;
    // Returns a copy of the section, or an empty object when the key is missing, so the loops
    // below need no test of their own.
    const auto section = [&json](const char* key) {
        const auto it = json.find(key);
        return it == json.end() ? Json::object() : *it;
    };
    // The sections are kept in named variables because items() only refers to the object it is
    // called on; looping over section("folders").items() directly could leave the loop with a
    // destroyed temporary.
    const Json folders = section("folders"), snippets = section("snippets"), assets = section("assets"),
               tags = section("tags");
    // The key stands in for a missing "id": {"f1": {"name": "A"}} gives a folder with id f1, name
    // A, sort 0 and no parent.
    for (const auto& [id, folder] : folders.items())
        library.folders.insert(kit::fromStd(id), SnFolder{optionalMember(folder, "id").value_or(kit::fromStd(id)),
                                                          optionalMember(folder, "name").value_or(QString()),
                                                          folder.value("sort", qint64(0)),
                                                          optionalMember(folder, "parentId")});
    for (const auto& [id, snippet] : snippets.items()) {
        // A missing time and one that parseIso cannot read both leave this empty; neither is
        // reported as an error.
        std::optional<Timestamp> modified;
        if (const auto text = optionalMember(snippet, "modified"))
            modified = Timestamp::parseIso(*text);
        library.snippets.insert(kit::fromStd(id),
                                SnSnippet{optionalMember(snippet, "name").value_or(QString()), modified,
                                          snippet.value("locked", false), optionalMember(snippet, "folderId"),
                                          listMember(snippet, "assetIds"), listMember(snippet, "tagIds")});
    }
    // Missing content ends up as empty bytes, while path, uti and notes stay absent when they are
    // not given.
    for (const auto& [id, asset] : assets.items())
        library.assets.insert(kit::fromStd(id),
                              SnAsset{optionalMember(asset, "path"), optionalMember(asset, "uti"),
                                      optionalMember(asset, "notes"), asset.value("sort", qint64(0)),
                                      QByteArray::fromBase64(optionalMember(asset, "content").value_or(QString()).toLatin1())});
    for (const auto& [id, name] : tags.items())
        library.tags.insert(kit::fromStd(id), kit::jsonString(name).value_or(QString()));
    library.skippedSearches = json.value("skippedSearches", qint64(0));
    return library;
}

Json noteJson(const ImportNote& note)
{
    return {{"kind", toJson(importNoteKindName(note.kind))}, {"path", toJson(note.path)}, {"detail", toJson(note.detail)}};
}

// Prints the stored members of a plan together with values its methods work out: isPage for a
// file, and pages, notesFiles and otherFiles for the whole. planFromJson does not read these
// derived values back, so editing them in the JSON has no effect there.
Json planJson(const ImportPlan& plan)
{
    Json files = Json::array(), notes = Json::array();
    for (const PlannedFile& file : plan.files) {
        Json entry = {{"path", toJson(file.path)}};
        // The strict decoder decides the form, so no byte is lost: the bytes C3 A9 go out as the
        // text "é", while a single byte FF goes out as base64 "/w==".
        if (const auto text = kit::decodeUtf8Strict(file.bytes))
            entry["text"] = toJson(*text);
        else
            entry["base64"] = file.bytes.toBase64().toStdString();
        entry["readOnly"] = file.readOnly;
        entry["tags"] = toJson(file.tags);
        entry["modified"] = timeJson(file.modified);
        entry["isNotes"] = file.isNotes;
        entry["isPage"] = file.isPage();
        files.push_back(entry);
    }
    for (const ImportNote& note : plan.notes)
        notes.push_back(noteJson(note));
    return {{"folders", toJson(plan.folders)}, {"files", files}, {"notes", notes},
            {"sourceFolders", plan.sourceFolders}, {"sourceSnippets", plan.sourceSnippets},
            {"sourceAssets", plan.sourceAssets}, {"sourceTags", plan.sourceTags},
            {"skippedSearches", plan.skippedSearches}, {"pages", plan.pages()}, {"notesFiles", plan.notesFiles()},
            {"otherFiles", plan.otherFiles()}};
}

// Finds the kind by comparing with importNoteKindName, the function noteJson prints with, so both
// directions share one spelling. A name that matches no kind throws; a missing path or detail
// becomes an empty text.
ImportNote noteFromJson(const Json& json)
{
    // Only kinds in this table can be read back. A kind added to the enumeration must be added
    // here too, or a note that noteJson printed would be refused.
    static const ImportNoteKind kinds[] = {ImportNoteKind::renamedDuplicate, ImportNoteKind::renamedInvalid,
                                           ImportNoteKind::renamedTooLong,   ImportNoteKind::unknownExtension,
                                           ImportNoteKind::savedRaw,         ImportNoteKind::emptySnippet,
                                           ImportNoteKind::missingAsset,     ImportNoteKind::writeFailed};
    const QString name = optionalMember(json, "kind").value_or(QString());
    for (const ImportNoteKind kind : kinds) {
        if (importNoteKindName(kind) == name)
            return ImportNote{kind, optionalMember(json, "path").value_or(QString()),
                              optionalMember(json, "detail").value_or(QString())};
    }
    throw ProbeError(QStringLiteral("not a note kind: ") + name);
}

// Reads the form planJson prints. The source counts are taken as given and not compared with the
// lists, so a plan with "sourceFolders": 5 and no folders is accepted, which keeps input for
// reportText short.
ImportPlan planFromJson(const Json& json)
{
    ImportPlan plan;
    plan.folders = listMember(json, "folders");
    if (const auto files = json.find("files"); files != json.end()) {
        for (const Json& file : *files) {
            // Base64 replaces the text when a file has both members, and a file with neither gets
            // empty bytes.
            QByteArray bytes = optionalMember(file, "text").value_or(QString()).toUtf8();
            if (const auto base64 = optionalMember(file, "base64"))
                bytes = QByteArray::fromBase64(base64->toLatin1());
            std::optional<Timestamp> modified;
            if (const auto text = optionalMember(file, "modified"))
                modified = Timestamp::parseIso(*text);
            // The values are matched to PlannedFile by position, so their order must follow its
            // declaration.
            plan.files.append(PlannedFile{optionalMember(file, "path").value_or(QString()), bytes,
                                          file.value("readOnly", false), listMember(file, "tags"), modified,
                                          file.value("isNotes", false)});
        }
    }
    if (const auto notes = json.find("notes"); notes != json.end())
        for (const Json& note : *notes)
            plan.notes.append(noteFromJson(note));
    plan.sourceFolders = json.value("sourceFolders", qint64(0));
    plan.sourceSnippets = json.value("sourceSnippets", qint64(0));
    plan.sourceAssets = json.value("sourceAssets", qint64(0));
    plan.sourceTags = json.value("sourceTags", qint64(0));
    plan.skippedSearches = json.value("skippedSearches", qint64(0));
    return plan;
}

// For arguments that must be present; a missing one throws, naming the key. The reference points
// into args and holds only as long as they do.
const Json& member(const Json& args, const char* key)
{
    const auto it = args.find(key);
    if (it == args.end())
        throw ProbeError(QStringLiteral("argument %1 is missing").arg(QLatin1String(key)));
    return *it;
}

// Without an options object, ImportOptions keeps its own defaults. Inside one, a member left out
// counts as true: {"keepModified": false} turns off keepModified and sets notesAsFiles to true.
ImportOptions optionsFromJson(const Json& args)
{
    ImportOptions options;
    if (const auto it = args.find("options"); it != args.end() && it->is_object()) {
        options.keepModified = it->value("keepModified", true);
        options.notesAsFiles = it->value("notesAsFiles", true);
    }
    return options;
}

const Registration registration([] {
    registerFunction("parseSnxml", [](const Json& args) { return libraryJson(parseSnxml(textArg(args, "text"))); });
    registerFunction("planImport", [](const Json& args) {
        const Json& given = member(args, "library");
        // A string is taken as the export's text and parsed; anything else is read as the JSON
        // form, so the output of parseSnxml can be changed and planned without going back to XML.
        const SnLibrary library = given.is_string() ? parseSnxml(kit::fromStd(given.get<std::string>())) : libraryFromJson(given);
        return planJson(planImport(library, optionsFromJson(args)));
    });
    // A missing "uti" is passed on as an empty optional instead of being refused, and an empty
    // result is printed as null.
    registerFunction("extensionForUti",
                     [](const Json& args) { return optionalText(extensionForUti(optionalTextArg(args, "uti"))); });
    registerFunction("noteText", [](const Json& args) {
        return toJson(noteText(lookupL(QLocale(textArg(args, "lang"))), noteFromJson(member(args, "note"))));
    });
    registerFunction("reportText", [](const Json& args) {
        const Json& report = member(args, "report");
        // The notes of the report start empty here and are filled from its own "notes" below;
        // those inside "plan" were already read by planFromJson and stay with the plan.
        ImportReport value{planFromJson(member(report, "plan")), optionalMember(report, "location").value_or(QString()), {}};
        if (const auto notes = report.find("notes"); notes != report.end())
            for (const Json& note : *notes)
                value.notes.append(noteFromJson(note));
        return toJson(reportText(lookupL(QLocale(textArg(args, "lang"))), value));
    });
    registerFunction("isEmptyFolderForImport",
                     [](const Json& args) { return Json(isEmptyFolderForImport(textArg(args, "path"))); });
});

} // namespace
} // namespace velumo::probe
