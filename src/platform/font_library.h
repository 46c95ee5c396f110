#pragma once
// FontLibrary: the fonts that are downloaded on demand from the font server, verified by size and SHA-256,
// kept in the fonts folder of the application data folder and registered with the UI toolkit at run time,
// so that they work offline once downloaded.
//
// Folder layout below root(): "manifest.json" (the server's catalogue, stored byte for byte) and each
// font's files at their manifest paths, root/<id>/<version>/<file name>. A font is installed when every
// one of its files is there with its manifest size; bytes are checked against their SHA-256 before they
// are registered, and a file that fails the check is deleted.
//
// Threads: the UI thread. The asynchronous operations run on its event loop; only hashing and reading
// or writing font files run in worker threads. Several fonts may install at once; two requests for the
// same font share one install (or one preview load). changed() follows every visible change.
//
// Failures: refresh, install, activate and ensurePreview answer false (all but ensurePreview write one
// line to the "velumo.fonts" debug log, in the language setLogLanguage gives); loadCached ignores failures; remove throws
// kit::FileSystemException when the files cannot be deleted. An operation still running when the library is
// destroyed answers false without touching it.

#include "platform/engine_fonts.h"
#include "platform/font_fetch.h"
#include "platform/font_manifest.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QSharedPointer>
#include <functional>
#include <optional>

namespace velumo {

class PendingAnswer;

class FontLibrary : public QObject {
    Q_OBJECT
public:
    // The body of a GET of the address; throws on failure.
    using Fetch = std::function<QCoro::Task<QByteArray>(QString address, FetchProgress onProgress)>;
    // Registers byte arrays as the faces of one family; throws on failure.
    using Register = std::function<void(const QString& family, const QList<QByteArray>& faces)>;
    // The table the debug log's lines are worded in, asked at each line.
    using Language = std::function<const L&()>;

    // `root` is the fonts folder; `baseUrl` the font server's origin (fontServerOrigin()). Without a
    // `fetch`, httpFontFetch is used.
    FontLibrary(QString root, QString baseUrl, Fetch fetch = {}, Register registerFont = registerEngineFont,
                QObject* parent = nullptr);
    ~FontLibrary() override;

    // "velumo-font-" and the id: the family of an installed font.
    static QString family(const QString& id);
    // "velumo-preview-" and the id: the family of a font's preview.
    static QString previewFamily(const QString& id);
    // False for the font settings that name no downloadable font: "system", "theme" and "jetbrains-mono".
    static bool isDownloadable(const QString& setting);

    // Without a call, the lines follow the platform's locale (the language setting "system").
    void setLogLanguage(Language language) { m_logLanguage = std::move(language); }

    const QString& root() const { return m_root; }
    const QString& baseUrl() const { return m_baseUrl; }
    // The catalogue; none until loaded from the cache or the server.
    const std::optional<QList<FontInfo>>& manifest() const { return m_manifest; }
    // Installs that are running, by font id, with their progress from 0 to 1.
    const QHash<QString, double>& progress() const { return m_progress; }
    // Fonts whose last install failed; cleared when an install of the font starts again.
    const QSet<QString>& failed() const { return m_failed; }
    // Families registered in this run (installed fonts and previews).
    const QSet<QString>& registered() const { return m_registered; }

    // The manifest's first font with the id.
    std::optional<FontInfo> byId(const QString& id) const;
    // The manifest's fonts, in order, that serve at least one of the languages.
    QList<FontInfo> forLanguages(const QStringList& codes) const;
    // Every file of the font is on disk with its manifest size.
    bool isInstalled(const FontInfo& info) const;
    // The font's family has been registered in this run.
    bool isRegistered(const QString& id) const;

    // Loads the cached manifest, if there is one.
    QCoro::Task<void> loadCached();
    // Fetches the manifest from the server and caches it; true on success.
    QCoro::Task<bool> refresh();
    // Downloads what is missing of the font, verifies and registers it; true when installed and registered.
    QCoro::Task<bool> install(QString id);
    // Registers an installed font from its files; true when its family is registered.
    QCoro::Task<bool> activate(QString id);
    // Registers the font's preview family (downloaded once); true when it is registered.
    QCoro::Task<bool> ensurePreview(FontInfo info);
    // Deletes the font's folder (links in it are removed, never followed). A registered family stays usable.
    QCoro::Task<void> remove(QString id);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> runInstall(QString id, QSharedPointer<PendingAnswer> pending);
    QCoro::Task<void> runPreview(FontInfo info, QSharedPointer<PendingAnswer> pending);
    // The bytes of one file: from disk when they are intact, else downloaded, verified and stored.
    QCoro::Task<QByteArray> obtain(FontFile file, FetchProgress onProgress);
    QString local(const FontFile& file) const;
    QString manifestPath() const;
    void registerFamily(const QString& family, const QList<QByteArray>& faces);

    QString m_root;
    QString m_baseUrl;
    Fetch m_fetch;
    Register m_register;
    Language m_logLanguage;
    std::optional<QList<FontInfo>> m_manifest;
    QHash<QString, double> m_progress;
    QSet<QString> m_failed;
    QSet<QString> m_registered;
    QHash<QString, QSharedPointer<PendingAnswer>> m_previews;
    QHash<QString, QSharedPointer<PendingAnswer>> m_installs;
};

} // namespace velumo
