/*
 * Answers the panel's channel calls: handle turns the arguments into typed values, runs one of the
 * coroutines and turns its result back into variants. A search uses two sources side by side, the
 * page names on a worker and the full-text index, and merges them in that order without repeats.
 * The index has at most one running and one waiting query, tracked by m_indexStop and
 * m_indexWaiting. Page details are looked up by id when they are needed, because the library can
 * change while a coroutine is suspended.
 */
#include "quickpanel/quick_panel_host.h"

#include "domain/ids.h"
#include "kit/async/run_in_worker.h"
#include "kit/fs/file_read.h"
#include "kit/fs/fs_error.h"
#include "kit/sql/database.h"
#include "kit/text/text.h"
#include "library/index/page_terms.h"
#include "markdown/front_matter.h"
#include "quickpanel/capture_title.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QtConcurrent>
#include <algorithm>

namespace velumo {

namespace {

// With at most 8 of the 12 places taken by names, 4 stay open for pages found by content. The
// index is asked for 24 because hits already listed by name are skipped: even if 8 repeat, 16
// remain for those places.
constexpr int kNameHits = 8;
constexpr int kPageHits = 12;
constexpr int kIndexLimit = 24;

QString folderOf(const QString& path)
{
    // "a/b.md" gives "a"; "b.md" has no slash and gives the empty text, the root.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

[[noreturn]] void badArguments(const QString& method)
{
    throw kit::PlatformException(QStringLiteral("bad_args"), QStringLiteral("unexpected arguments for ") + method);
}

// A text argument; none reads as empty.
QString textArgument(const kit::MethodCall& call)
{
    if (call.arguments.isNull() || !call.arguments.isValid())
        return {};
    // A number is refused here; toString would otherwise turn it into its digits.
    if (call.arguments.userType() != QMetaType::QString)
        badArguments(call.method);
    return call.arguments.toString();
}

QVariantMap mapArgument(const kit::MethodCall& call)
{
    if (call.arguments.userType() != QMetaType::QVariantMap)
        badArguments(call.method);
    return call.arguments.toMap();
}

bool isInteger(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// An integer clamped into int's range.
int clampedInt(const QVariant& value)
{
    // A plain cast would wrap: 4294967297 would become 1, while the clamp gives 2147483647. A
    // missing value reads as 0.
    return int(std::clamp<qint64>(value.toLongLong(), INT_MIN, INT_MAX));
}

// "" (the root) or a valid library-relative folder none of whose segments is hidden.
bool isCaptureFolder(const QString& folder)
{
    if (folder.isEmpty())
        return true;
    if (!isValidRelativePath(folder))
        return false;
    const QStringList segments = folder.split(QLatin1Char('/'));
    return std::none_of(segments.begin(), segments.end(),
                        [](const QString& segment) { return segment.startsWith(QLatin1Char('.')); });
}

const QString& untitled()
{
    static const QString text = QString::fromUtf8("未命名");
    return text;
}

} // namespace

QuickPanelHost::QuickPanelHost(PanelWorkspace workspace, Activate activate)
    : m_workspace(workspace), m_activate(std::move(activate))
{
}

QCoro::Task<QVariant> QuickPanelHost::handle(kit::MethodCall call)
{
    // The reference stays valid across the awaits because the call is a by-value parameter, kept
    // in the coroutine's frame.
    const QString& method = call.method;
    if (method == QLatin1String("search")) {
        const QString query = textArgument(call);
        const QList<PanelHit> hits = co_await search(query);
        QVariantList list;
        for (const PanelHit& hit : hits)
            list.append(hit.toMap());
        co_return list;
    }
    if (method == QLatin1String("matches")) {
        const QVariantMap map = mapArgument(call);
        const QString pageId = map.value(QStringLiteral("pageId")).toString();
        const QString query = map.value(QStringLiteral("query")).toString();
        const QList<PanelMatch> found = co_await matches(pageId, query);
        QVariantList list;
        for (const PanelMatch& match : found)
            list.append(match.toMap());
        co_return list;
    }
    if (method == QLatin1String("open")) {
        // The argument has two forms: a bare text is a page id to open without a jump, and a map
        // can also carry a position.
        if (call.arguments.userType() == QMetaType::QString) {
            const QString pageId = call.arguments.toString();
            co_await open(pageId, std::nullopt);
            co_return {};
        }
        const QVariantMap map = mapArgument(call);
        const QString pageId = map.value(QStringLiteral("pageId")).toString();
        const QVariant lineValue = map.value(QStringLiteral("line"));
        std::optional<int> line;
        // Without an integer line there is no jump, and open ignores the column and length.
        if (isInteger(lineValue))
            line = clampedInt(lineValue);
        const int column = clampedInt(map.value(QStringLiteral("column")));
        const int length = clampedInt(map.value(QStringLiteral("length")));
        co_await open(pageId, line, column, length);
        co_return {};
    }
    if (method == QLatin1String("create")) {
        const QString title = textArgument(call);
        co_await create(title);
        co_return {};
    }
    if (method == QLatin1String("capture")) {
        const QVariantMap map = mapArgument(call);
        const QVariant folderValue = map.value(QStringLiteral("folder"));
        std::optional<QString> folder;
        // None and the empty text differ here: a missing or non-text folder leaves none, which
        // capture reads as the inbox, while "" is the root.
        if (folderValue.userType() == QMetaType::QString)
            folder = folderValue.toString();
        QString text = map.value(QStringLiteral("text")).toString();
        auto capturing = capture(std::move(text), std::move(folder));
        const std::optional<QString> path = co_await std::move(capturing);
        co_return path ? QVariant(*path) : QVariant();
    }
    if (method == QLatin1String("folders")) {
        QVariantList folders;
        if (m_workspace.hasLibrary()) {
            // The root is listed first, as the empty text. Without a library the list stays empty,
            // but the answer still names an inbox.
            folders.append(QString());
            for (const QString& folder : m_workspace.folders())
                folders.append(folder);
        }
        QVariantMap answer;
        answer.insert(QStringLiteral("folders"), folders);
        answer.insert(QStringLiteral("inbox"), inbox());
        co_return answer;
    }
    co_return {};
}

PanelAppearance QuickPanelHost::appearance() const
{
    const AppSettings& settings = m_workspace.settings();
    PanelAppearance appearance;
    appearance.sourcePaper = settings.sourcePaper();
    appearance.theme = settings.theme();
    appearance.lightTheme = settings.lightTheme();
    appearance.darkTheme = settings.darkTheme();
    appearance.language = settings.language();
    appearance.library = m_workspace.libraryName();
    return appearance;
}

QCoro::Task<QList<PanelHit>> QuickPanelHost::search(QString query)
{
    const QString trimmed = kit::trimJs(query);
    if (!m_workspace.hasLibrary() || trimmed.isEmpty())
        co_return {};
    // The index answers on its own thread while the names are matched on a worker.
    auto asking = askIndex(trimmed);
    // QCoro tasks start at once, so askIndex has already run up to its first suspension, and its
    // query or its place in the queue is settled before the names are awaited.
    prepareNames();
    // A local copy, because another search or a library change can replace or reset m_names while
    // this one is suspended. A library was found above and nothing has suspended since, so
    // prepareNames has filled m_names.
    QFuture<std::shared_ptr<const PageNames>> built = m_names->built;
    const std::shared_ptr<const PageNames> names = co_await built;
    // The worker's lambda holds its own shared pointer, which keeps the names alive even if
    // m_names is replaced meanwhile.
    auto finding = kit::runInWorker([names, needle = trimmed.toLower()] { return names->find(needle, kNameHits); });
    const QList<PageNames::Page> named = co_await std::move(finding);

    QList<PanelHit> hits;
    QSet<QString> listed;
    for (const PageNames::Page& page : named) {
        hits.append({page.id, pageTitle(page.path), folderOf(page.path), true, rendered(page.id)});
        listed.insert(page.id);
    }

    const std::optional<QList<SearchHit>> answer = co_await std::move(asking);
    // None means that a newer search took over. It is treated like no hits, so the name rows and
    // the new-page row are still returned.
    const QList<SearchHit> found = answer.value_or(QList<SearchHit>());
    for (const SearchHit& hit : found) {
        // The limit counts the name rows as well: after 8 of them at most 4 index hits follow. The
        // new-page row is added outside the limit, so the list can reach 13 rows.
        if (hits.size() >= kPageHits)
            break;
        if (listed.contains(hit.pageId))
            continue;
        listed.insert(hit.pageId);
        hits.append({hit.pageId, pageTitle(hit.path), folderOf(hit.path), false, rendered(hit.pageId)});
    }
    hits.append({std::nullopt, trimmed, QString(), false, false});
    co_return hits;
}

QCoro::Task<std::optional<QList<SearchHit>>> QuickPanelHost::askIndex(QString text)
{
    // A stop flag in place means a query is running. With A running and B waiting, a new search C
    // stops A, wakes B with false and takes the waiting place until A's turn ends.
    if (m_indexStop) {
        *m_indexStop = true;
        if (m_indexWaiting)
            m_indexWaiting->complete(false);
        kit::Completer<bool> turn;
        // The member and the local are handles on the same completion: completing the one in
        // m_indexWaiting wakes the await on this one.
        m_indexWaiting = turn;
        const bool mine = co_await turn;
        if (!mine)
            co_return std::nullopt;
    }
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    m_indexStop = stop;
    QList<SearchHit> found;
    try {
        auto searching = m_workspace.search(text, kIndexLimit, stop);
        found = co_await std::move(searching);
    } catch (const kit::sql::SqlException&) {
        endIndexTurn();
        // An SQL error after the flag was set counts as the query having been given up; with the
        // flag unset it is a real failure and goes to the caller. The turn ends first either way,
        // or the waiting search would never wake.
        if (!*stop)
            throw;
        co_return std::nullopt;
    } catch (...) {
        endIndexTurn();
        throw;
    }
    // A query the worker finished before it was awaited ends its turn on the next pass of the event loop, as a
    // slower one does, so that searches asked one after another overtake each other whatever the threads' timing.
    auto nextPass = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(nextPass);
    endIndexTurn();
    co_return found;
}

void QuickPanelHost::endIndexTurn()
{
    m_indexStop.reset();
    if (!m_indexWaiting)
        return;
    // The completer is taken out and both members are cleared before it is completed, since the
    // woken search may run at once and set m_indexStop. Clearing them afterwards would erase the
    // state of the new turn.
    kit::Completer<bool> next = *m_indexWaiting;
    m_indexWaiting.reset();
    next.complete(true);
}

void QuickPanelHost::prepareNames()
{
    const std::optional<quint64> revision = m_workspace.pagesRevision();
    if (!revision) {
        m_names.reset();
        return;
    }
    // Names whose build is still running count too: their future is shared, so toggle and the
    // search that follows it start one build, not two.
    if (m_names && m_names->revision == *revision)
        return;
    std::optional<PanelWorkspace::Pages> pages = m_workspace.pages();
    // The lambda is mutable so that the captured lists can be moved into PageNames; in a const
    // lambda the moves would turn into copies.
    auto build = [metas = std::move(pages->metas), orphans = std::move(pages->orphans)]() mutable {
        return std::make_shared<const PageNames>(std::move(metas), std::move(orphans));
    };
    m_names = Names{*revision, QtConcurrent::run(std::move(build))};
}

QCoro::Task<QList<PanelMatch>> QuickPanelHost::matches(QString pageId, QString query)
{
    // An unknown page, a file that cannot be read and a closed library all end here as an empty
    // list.
    const std::optional<QString> text = read(pageId);
    if (!text)
        co_return {};
    co_return findPageMatches(*text, query, rendered(pageId));
}

QCoro::Task<> QuickPanelHost::open(QString pageId, std::optional<int> line, int column, int length)
{
    std::optional<PageJump> jump;
    if (line) {
        const QString text = read(pageId).value_or(QString());
        const QStringList lines = text.split(QLatin1Char('\n'));
        const int index = std::max(0, *line);
        // A negative line such as -3 becomes index 0 with an empty line text, so the jump points
        // at the start of the page and carries no needle.
        const QString lineText = *line >= 0 && index < lines.size() ? lines.at(index) : QString();
        // Positions outside the line are clamped to it, so the needle never reads outside the line.
        const int size = int(lineText.size());
        const int start = std::clamp(column, 0, size);
        // The sum is made in 64 bits, so a length near INT_MAX cannot overflow. In a line of 10
        // characters, column 8 with length 5 gives start 8, end 10 and a needle of 2 characters.
        const int end = std::clamp(qint64(start) + std::max(0, length), qint64(0), qint64(size));
        const QString needle = lineText.mid(start, end - start);
        int searchStart = 0;
        const std::optional<PageMeta> page = m_workspace.page(pageId);
        if (page && page->format().isMarkdown())
            searchStart = int(text.size() - splitFrontmatter(text).body.size());
        jump = PageJump{pageId, index, start, end - start, needle, occurrenceBefore(text, index, start, needle, searchStart)};
    }
    m_workspace.revealPage(pageId, jump);
    if (m_activate)
        co_await m_activate();
}

QCoro::Task<> QuickPanelHost::create(QString title)
{
    if (!m_workspace.hasLibrary())
        co_return;
    QString name = kit::trimJs(title);
    if (name.isEmpty())
        name = untitled();
    const QString topFolder;
    // The main window is brought forward only once the page is created; if creating throws, the
    // exception leaves here and the window is not activated.
    co_await m_workspace.createPage(topFolder, name);
    if (m_activate)
        co_await m_activate();
}

QCoro::Task<std::optional<QString>> QuickPanelHost::capture(QString text, std::optional<QString> folder)
{
    // Trimming only decides whether the note is blank; the text is saved with its own leading and
    // trailing space.
    if (!m_workspace.hasLibrary() || kit::trimJs(text).isEmpty())
        co_return std::nullopt;
    const QString target = folder ? *folder : inbox();
    if (!isCaptureFolder(target))
        co_return std::nullopt;
    QString title = captureTitle(text);
    if (title.isEmpty())
        title = untitled();
    // Ends the page with a newline without doubling one: "a" gains it and "a\n" stays as it is.
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    co_return co_await m_workspace.addPageQuietly(target, title, text);
}

QString QuickPanelHost::inbox() const
{
    const QString chinese = QString::fromUtf8("收件箱");
    const QStringList folders = m_workspace.folders();
    // The Chinese folder wins when both exist. With neither, the language decides: "system" under
    // a locale such as "zh_TW" gives the Chinese name, and a setting other than "zh" gives
    // "Inbox". The returned folder need not exist yet.
    if (folders.contains(chinese))
        return chinese;
    if (folders.contains(QLatin1String("Inbox")))
        return QStringLiteral("Inbox");
    QString language = m_workspace.settings().language();
    if (language == QLatin1String("system"))
        language = AppSettings::systemLocale().startsWith(QLatin1String("zh")) ? QStringLiteral("zh") : QStringLiteral("en");
    return language == QLatin1String("zh") ? chinese : QStringLiteral("Inbox");
}

std::optional<QString> QuickPanelHost::read(const QString& pageId) const
{
    const std::optional<QString> root = m_workspace.libraryRoot();
    const std::optional<PageMeta> page = m_workspace.page(pageId);
    if (!root || !page)
        return std::nullopt;
    try {
        // The text comes from the file on disk, so edits not yet saved are not seen. Bytes that
        // are not valid UTF-8 do not make the page unreadable, as the decoding is lenient.
        return kit::decodeUtf8Lenient(kit::readRegularFile(QDir(*root).filePath(page->path())));
    } catch (const kit::FileSystemException&) {
        return std::nullopt;
    }
}

bool QuickPanelHost::rendered(const QString& pageId) const
{
    if (!m_workspace.richTextMode())
        return false;
    const std::optional<PageMeta> page = m_workspace.page(pageId);
    return page && page->format().isMarkdown();
}

} // namespace velumo
