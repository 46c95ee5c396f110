/*
 * Drives FontLibrary through its whole cycle: fetch the catalogue, install, activate, preview and
 * remove. The fixture publishes DejaVu files and a matching manifest in a served folder, while the
 * library keeps its own copies under a separate root in the same temporary directory. Tests change
 * the server's answers or the files on disk between steps, then check the returned result, the
 * library's state, the request counts and the debug lines. A second library object on the same
 * root stands for a later run of the program, since it shares the disk but not the memory of the
 * first.
 */
#include <QFont>
#include "platform/font_library.h"

#include "kit/crypto/sha256.h"
#include "support/loopback_http_server.h"
#include "support/test_files.h"

#include "kit/async/wait_for.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velumo {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::readFile;
using test::writeFile;

// The tests need these files on the system; SetUp stops with a hint about the package when
// DejaVuSans.ttf is absent.
const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/");

// Collects the debug lines written while it lives.
class DebugLog {
public:
    // Qt takes a plain function as message handler, so the lines have to be static. That allows
    // one log at a time: creating a second one empties the lines of the first.
    DebugLog() { s_lines.clear(); m_previous = qInstallMessageHandler(&DebugLog::handle); }
    ~DebugLog() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        // Messages of other categories are dropped while the log lives, as nothing is passed on to
        // the previous handler.
        if (qstrcmp(context.category, "velumo.fonts") == 0)
            s_lines << message;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

// A font server in a temporary folder, publishing fonts made of DejaVu files, and a fonts folder.
class FontLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QFileInfo::exists(kDejaVu + QStringLiteral("DejaVuSans.ttf"))) << "fonts-dejavu-core is missing";
        // The server is given the path before publish writes anything into that folder.
        m_server = std::make_unique<LoopbackHttpServer>(served());
        publish(QStringLiteral("sans"), {QStringLiteral("DejaVuSans.ttf"), QStringLiteral("DejaVuSans-Bold.ttf")},
                QStringLiteral("DejaVuSansMono.ttf"));
        publish(QStringLiteral("serif"), {QStringLiteral("DejaVuSerif.ttf")}, QStringLiteral("DejaVuSerif-Bold.ttf"));
    }

    QString served() const { return m_dir.path() + QStringLiteral("/served"); }
    QString root() const { return m_dir.path() + QStringLiteral("/data/fonts"); }
    // The one relative path used in three places: "sans" and "DejaVuSans.ttf" give
    // sans/2.37/DejaVuSans.ttf, which appears in the manifest, below root() once installed, and
    // below /v1/files/ on the server.
    static QString filePath(const QString& id, const QString& name) { return id + QStringLiteral("/2.37/") + name; }
    static QString fileUrl(const QString& id, const QString& name) { return QStringLiteral("/v1/files/") + filePath(id, name); }

    // Serves the DejaVu files as the font `id` (hashed here) and rewrites the manifest with every font so far.
    void publish(const QString& id, const QStringList& sources, const QString& previewSource)
    {
        // Writes one served copy and returns its manifest entry. Size and hash come from the same
        // bytes that are served, so a download passes its check unless the server is told to alter
        // it.
        auto describe = [&](const QString& source, const QString& name) {
            const QByteArray bytes = readFile(kDejaVu + source);
            writeFile(served() + QStringLiteral("/v1/files/") + filePath(id, name), bytes);
            return kit::Json{{"path", kit::toStd(filePath(id, name))},
                             {"size", bytes.size()},
                             {"sha256", kit::toStd(kit::sha256Hex(bytes))},
                             {"weight", 400}};
        };
        kit::Json files = kit::Json::array();
        for (const QString& source : sources)
            files.push_back(describe(source, source));
        // Entries are only appended, so each id should be published once per test. The preview
        // comes from a different DejaVu face than the font's files and is stored as preview.ttf
        // beside them.
        m_fonts.push_back({{"id", kit::toStd(id)},
                           {"version", "2.37"},
                           {"names", {{"en", kit::toStd(id)}}},
                           {"languages", {"en"}},
                           {"category", "sans"},
                           {"files", files},
                           {"preview", describe(previewSource, QStringLiteral("preview.ttf"))}});
        // A library that has already refreshed does not see the new manifest until it refreshes
        // again.
        writeFile(served() + QStringLiteral("/v1/manifest.json"), kit::encodeJson({{"fonts", m_fonts}}, kit::FinalNewline::yes));
    }

    // Its debug lines in the language of `language` ("zh" or "en").
    std::unique_ptr<FontLibrary> library(FetchLimits limits = {}, const char* language = "zh")
    {
        // Makes a library with an empty memory and sends no request yet. The limits are copied
        // into the fetch function and so apply to the manifest, the fonts and the previews alike.
        auto fonts = std::make_unique<FontLibrary>(root(), m_server->origin(), [limits](QString address, FetchProgress onProgress) {
            return httpFontFetch(std::move(address), std::move(onProgress), limits);
        });
        const L& table = L::forLanguage(QLatin1String(language));
        // The lambda keeps a reference to the table, which must outlive the returned library.
        fonts->setLogLanguage([&table]() -> const L& { return table; });
        return fonts;
    }

    std::unique_ptr<FontLibrary> refreshed()
    {
        auto fonts = library();
        // EXPECT rather than ASSERT, because ASSERT macros can only be used in functions that
        // return void.
        EXPECT_TRUE(kit::waitFor(fonts->refresh()));
        return fonts;
    }

    QTemporaryDir m_dir;
    // Declared after m_dir so that the server is gone before its folder is deleted.
    std::unique_ptr<LoopbackHttpServer> m_server;
    kit::Json m_fonts = kit::Json::array();
};

TEST_F(FontLibraryTest, RefreshInstallAndActivateInALaterRun)
{
    auto fonts = library();
    // The catalogue stays empty until refresh or loadCached fills it.
    EXPECT_FALSE(fonts->manifest().has_value());
    EXPECT_TRUE(kit::waitFor(fonts->refresh()));
    ASSERT_TRUE(fonts->manifest().has_value());
    EXPECT_EQ(fonts->manifest()->size(), 2);
    // One shared language is enough: both fonts list only "en", yet both match a request for
    // "zh-Hans" and "en".
    EXPECT_EQ(fonts->forLanguages({QStringLiteral("zh-Hans"), QStringLiteral("en")}).size(), 2);
    EXPECT_TRUE(fonts->forLanguages({QStringLiteral("code")}).isEmpty());
    // The cached copy is the served manifest byte for byte, not a re-encoded one.
    EXPECT_EQ(readFile(root() + QStringLiteral("/manifest.json")), readFile(served() + QStringLiteral("/v1/manifest.json")));

    QList<double> progress;
    QObject::connect(fonts.get(), &FontLibrary::changed, [&] {
        // A font has a progress entry only while its install runs. The signal also fires when
        // there is none, so those calls are skipped.
        if (fonts->progress().contains(QStringLiteral("sans")))
            progress << fonts->progress().value(QStringLiteral("sans"));
    });
    EXPECT_TRUE(kit::waitFor(fonts->install(QStringLiteral("sans"))));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first(), 0.0);
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    EXPECT_TRUE(std::is_sorted(progress.cbegin(), progress.cend()));
    EXPECT_TRUE(fonts->progress().isEmpty());
    EXPECT_TRUE(fonts->isInstalled(*fonts->byId(QStringLiteral("sans"))));
    EXPECT_TRUE(fonts->isRegistered(QStringLiteral("sans")));
    // The library's own family name works as an alias: Qt substitutes the font's real family for
    // it.
    EXPECT_TRUE(QFont::substitutes(FontLibrary::family(QStringLiteral("sans"))).contains(QStringLiteral("DejaVu Sans"), Qt::CaseInsensitive));
    EXPECT_EQ(readFile(root() + QStringLiteral("/") + filePath(QStringLiteral("sans"), QStringLiteral("DejaVuSans.ttf"))),
              readFile(kDejaVu + QStringLiteral("DejaVuSans.ttf")));
    for (const auto& request : m_server->requests()) {
        EXPECT_EQ(request.headers.value("user-agent"), "Velumo");
        EXPECT_TRUE(request.headers.value("x-font-client").startsWith("velumo-"));
    }

    // The next run works offline: the cached catalogue and the files on disk are enough.
    const int requests = m_server->requests().size();
    auto later = library();
    kit::waitFor(later->loadCached());
    ASSERT_TRUE(later->byId(QStringLiteral("sans")).has_value());
    // "serif" is in the cached catalogue but was never installed. Activation reports false and, as
    // the request count below shows, does not try to download it.
    EXPECT_FALSE(kit::waitFor(later->activate(QStringLiteral("serif"))));
    EXPECT_TRUE(kit::waitFor(later->activate(QStringLiteral("sans"))));
    EXPECT_TRUE(later->isRegistered(QStringLiteral("sans")));
    EXPECT_EQ(m_server->requests().size(), requests);
}

TEST_F(FontLibraryTest, ConcurrentInstallsOfOneFontShareOneDownload)
{
    auto fonts = refreshed();
    // The three installs are started before any is awaited, so the second call for "sans" meets
    // one still in progress. The second is awaited first to show that the result does not depend
    // on who waits first.
    auto first = fonts->install(QStringLiteral("sans"));
    auto second = fonts->install(QStringLiteral("sans"));
    auto other = fonts->install(QStringLiteral("serif"));
    EXPECT_TRUE(kit::waitFor(std::move(second)));
    EXPECT_TRUE(kit::waitFor(std::move(first)));
    EXPECT_TRUE(kit::waitFor(std::move(other)));
    // Two callers, but one request for each file of "sans".
    EXPECT_EQ(m_server->requestCount(fileUrl(QStringLiteral("sans"), QStringLiteral("DejaVuSans.ttf"))), 1);
    EXPECT_EQ(m_server->requestCount(fileUrl(QStringLiteral("sans"), QStringLiteral("DejaVuSans-Bold.ttf"))), 1);
    EXPECT_EQ(m_server->requestCount(fileUrl(QStringLiteral("serif"), QStringLiteral("DejaVuSerif.ttf"))), 1);
}

TEST_F(FontLibraryTest, FailedInstallResumesWithTheMissingFiles)
{
    auto fonts = refreshed();
    const QString bold = fileUrl(QStringLiteral("sans"), QStringLiteral("DejaVuSans-Bold.ttf"));
    const QString regular = fileUrl(QStringLiteral("sans"), QStringLiteral("DejaVuSans.ttf"));
    // Only the bold file fails; the regular one can still be fetched, which leaves the font half
    // downloaded.
    m_server->setBehaviour(bold, LoopbackHttpServer::Behaviour::notFound);
    {
        DebugLog log;
        EXPECT_FALSE(kit::waitFor(fonts->install(QStringLiteral("sans"))));
        EXPECT_EQ(log.lines(), QStringList{QStringLiteral("字体下载失败（sans）：HttpError: HTTP 404")});
    }
    EXPECT_TRUE(fonts->failed().contains(QStringLiteral("sans")));
    EXPECT_TRUE(fonts->progress().isEmpty());
    EXPECT_FALSE(fonts->isRegistered(QStringLiteral("sans")));
    // The finished file stays on disk after the failure, and the retry builds on it.
    EXPECT_TRUE(QFileInfo::exists(root() + QStringLiteral("/") + filePath(QStringLiteral("sans"), QStringLiteral("DejaVuSans.ttf"))));

    m_server->setBehaviour(bold, LoopbackHttpServer::Behaviour::serve);
    auto retry = fonts->install(QStringLiteral("sans"));
    EXPECT_FALSE(fonts->failed().contains(QStringLiteral("sans"))); // cleared as the install starts
    EXPECT_TRUE(kit::waitFor(std::move(retry)));
    // Counts cover both attempts: the regular file was fetched once and kept, the bold one was
    // asked for twice, first answered with 404 and then served.
    EXPECT_EQ(m_server->requestCount(regular), 1);
    EXPECT_EQ(m_server->requestCount(bold), 2);
}

TEST_F(FontLibraryTest, BadDownloadsFailWithoutWritingAnything)
{
    struct Case {
        LoopbackHttpServer::Behaviour behaviour;
        FetchLimits limits;
        const char* language;
        QString debugLine;
    };
    // The rows pair a kind of failure with a log language. The exception's own text has to be
    // translated as well as the sentence around it.
    const Case cases[] = {
        {LoopbackHttpServer::Behaviour::wrongBytes, {}, "zh", QStringLiteral("字体下载失败（serif）：FormatError: 字体文件校验失败")},
        {LoopbackHttpServer::Behaviour::wrongBytes, {}, "en",
         QStringLiteral("Could not download the font (serif): FormatError: A font file failed its check")},
        {LoopbackHttpServer::Behaviour::stallBody, {10s, 10s, 100ms}, "zh", QStringLiteral("字体下载失败（serif）：TimeoutError: 接收数据超时")},
        {LoopbackHttpServer::Behaviour::delayHeaders, {10s, 100ms, 10s}, "en",
         QStringLiteral("Could not download the font (serif): TimeoutError: Waiting for the font server's answer timed out")},
    };
    for (const Case& c : cases) {
        // A fresh library for each row starts without failed marks, so a mark left by an earlier
        // row cannot satisfy the check below.
        auto fonts = library(c.limits, c.language);
        // The short limits of the row apply here too, but the manifest is still served normally;
        // only the font file is held back or altered. The log is opened afterwards so that it
        // holds just the lines of the install.
        kit::waitFor(fonts->refresh());
        m_server->setBehaviour(fileUrl(QStringLiteral("serif"), QStringLiteral("DejaVuSerif.ttf")), c.behaviour);
        DebugLog log;
        EXPECT_FALSE(kit::waitFor(fonts->install(QStringLiteral("serif"))));
        EXPECT_EQ(log.lines(), QStringList{c.debugLine});
        EXPECT_TRUE(fonts->failed().contains(QStringLiteral("serif")));
        // Nothing may appear at the final path, not even a partial file, because a later run looks
        // for installed fonts there.
        EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/") + filePath(QStringLiteral("serif"), QStringLiteral("DejaVuSerif.ttf"))));
    }
}

TEST_F(FontLibraryTest, InstallOfAnUnknownFontWaitsForACatalogueThatHasIt)
{
    auto fonts = refreshed();
    EXPECT_FALSE(kit::waitFor(fonts->install(QStringLiteral("mono"))));
    // An unknown id is refused without being marked as failed, unlike a download that went wrong.
    EXPECT_FALSE(fonts->failed().contains(QStringLiteral("mono")));
    publish(QStringLiteral("mono"), {QStringLiteral("DejaVuSansMono.ttf")}, QStringLiteral("DejaVuSansMono-Bold.ttf"));
    // The same library object picks up the new font, so the earlier refusal is not remembered.
    EXPECT_TRUE(kit::waitFor(fonts->refresh()));
    EXPECT_TRUE(kit::waitFor(fonts->install(QStringLiteral("mono"))));
}

TEST_F(FontLibraryTest, FilesOnDiskAreCheckedBeforeTheyAreRegistered)
{
    {
        auto fonts = refreshed();
        ASSERT_TRUE(kit::waitFor(fonts->install(QStringLiteral("sans"))));
    }
    const QString regular = root() + QStringLiteral("/") + filePath(QStringLiteral("sans"), QStringLiteral("DejaVuSans.ttf"));
    QByteArray damaged = readFile(regular);
    // Flips one bit and keeps the length, so a size check still passes and only the hash can
    // reveal the damage.
    damaged[1000] = char(damaged[1000] ^ 1);
    writeFile(regular, damaged);

    // A new library has nothing registered yet, so activation has to go to the files on disk.
    auto fonts = library();
    kit::waitFor(fonts->loadCached());
    const FontInfo sans = *fonts->byId(QStringLiteral("sans"));
    EXPECT_TRUE(fonts->isInstalled(sans)); // the size is right
    DebugLog log;
    EXPECT_FALSE(kit::waitFor(fonts->activate(QStringLiteral("sans"))));
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("字体注册失败：FormatError: 字体文件校验失败")});
    // A file that fails the hash check is deleted, which is why isInstalled turns false for a font
    // it accepted a moment ago.
    EXPECT_FALSE(QFileInfo::exists(regular));
    EXPECT_FALSE(fonts->isInstalled(sans));
    EXPECT_FALSE(fonts->isRegistered(QStringLiteral("sans")));

    // An install replaces only the damaged file.
    writeFile(regular, damaged);
    // The damaged file is back with the right size, so install must check the contents of what it
    // finds and not just the length.
    EXPECT_TRUE(kit::waitFor(fonts->install(QStringLiteral("sans"))));
    EXPECT_EQ(readFile(regular), readFile(kDejaVu + QStringLiteral("DejaVuSans.ttf")));
    // The single request dates from the first install; the intact bold file was not fetched again.
    EXPECT_EQ(m_server->requestCount(fileUrl(QStringLiteral("sans"), QStringLiteral("DejaVuSans-Bold.ttf"))), 1);
}

TEST_F(FontLibraryTest, ActivateNeedsEveryFileWithItsSize)
{
    {
        auto fonts = refreshed();
        ASSERT_TRUE(kit::waitFor(fonts->install(QStringLiteral("sans"))));
    }
    const QString bold = root() + QStringLiteral("/") + filePath(QStringLiteral("sans"), QStringLiteral("DejaVuSans-Bold.ttf"));
    // One byte short: the file exists but its size no longer matches the manifest.
    writeFile(bold, readFile(bold).chopped(1));
    auto fonts = library();
    kit::waitFor(fonts->loadCached());
    EXPECT_FALSE(kit::waitFor(fonts->activate(QStringLiteral("sans"))));
    // The second case is a file that is missing altogether. The regular file is intact in both,
    // yet the font as a whole stays unregistered.
    QFile::remove(bold);
    EXPECT_FALSE(kit::waitFor(fonts->activate(QStringLiteral("sans"))));
    EXPECT_FALSE(fonts->isRegistered(QStringLiteral("sans")));
}

TEST_F(FontLibraryTest, RefreshFailuresAndACacheThatCannotBeWritten)
{
    auto fonts = library();
    m_server->setBehaviour(QStringLiteral("/v1/manifest.json"), LoopbackHttpServer::Behaviour::notFound);
    {
        DebugLog log;
        EXPECT_FALSE(kit::waitFor(fonts->refresh()));
        EXPECT_EQ(log.lines(), QStringList{QStringLiteral("字体清单获取失败：HttpError: HTTP 404")});
    }
    {
        DebugLog log;
        // The temporary library lives until the end of this full expression, which is long enough
        // because waitFor finishes the refresh inside it.
        EXPECT_FALSE(kit::waitFor(library({}, "en")->refresh()));
        EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Could not fetch the font list: HttpError: HTTP 404")});
    }
    EXPECT_FALSE(fonts->manifest().has_value());

    // The fonts folder cannot be created: the catalogue is still taken up and listeners hear of it.
    m_server->setBehaviour(QStringLiteral("/v1/manifest.json"), LoopbackHttpServer::Behaviour::serve);
    // A plain file takes the place of the parent of root(), so the fonts folder cannot be made
    // below it. The name is still free because no refresh has succeeded in this test and nothing
    // has been cached.
    writeFile(m_dir.path() + QStringLiteral("/data"), "a file where the folder should be");
    QSignalSpy changed(fonts.get(), &FontLibrary::changed);
    DebugLog log;
    // The result is false because the cache could not be written, although the catalogue in memory
    // is already the new one.
    EXPECT_FALSE(kit::waitFor(fonts->refresh()));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(log.lines().size(), 1);
    // Only the start is compared; the rest of the line, the detail of the file system error, is
    // left open.
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("字体清单获取失败：FileSystemException: ")));
    ASSERT_TRUE(fonts->manifest().has_value());
    EXPECT_EQ(fonts->manifest()->size(), 2);
}

TEST_F(FontLibraryTest, PreviewsLoadOnceAndRetryAfterAFailure)
{
    auto fonts = refreshed();
    const FontInfo serif = *fonts->byId(QStringLiteral("serif"));
    const QString preview = fileUrl(QStringLiteral("serif"), QStringLiteral("preview.ttf"));
    m_server->setBehaviour(preview, LoopbackHttpServer::Behaviour::notFound);
    EXPECT_FALSE(kit::waitFor(fonts->ensurePreview(serif)));
    m_server->setBehaviour(preview, LoopbackHttpServer::Behaviour::serve);
    auto first = fonts->ensurePreview(serif);
    // Called while the first is still under way, so both should share one download.
    auto second = fonts->ensurePreview(serif);
    EXPECT_TRUE(kit::waitFor(std::move(first)));
    EXPECT_TRUE(kit::waitFor(std::move(second)));
    EXPECT_TRUE(kit::waitFor(fonts->ensurePreview(serif)));
    // One request got the 404 and one served the three later calls: two that overlapped and one
    // made after the preview was loaded.
    EXPECT_EQ(m_server->requestCount(preview), 2);
    // A preview is registered under a family name of its own, so loading it neither registers nor
    // installs the full font.
    EXPECT_TRUE(fonts->registered().contains(FontLibrary::previewFamily(QStringLiteral("serif"))));
    EXPECT_FALSE(fonts->isRegistered(QStringLiteral("serif")));
    EXPECT_FALSE(fonts->isInstalled(serif));
}

TEST_F(FontLibraryTest, RemoveDeletesTheFolderButNeverFollowsALink)
{
    auto fonts = refreshed();
    ASSERT_TRUE(kit::waitFor(fonts->install(QStringLiteral("sans"))));
    kit::waitFor(fonts->remove(QStringLiteral("sans")));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/sans")));
    EXPECT_FALSE(fonts->isInstalled(*fonts->byId(QStringLiteral("sans"))));
    EXPECT_TRUE(fonts->isRegistered(QStringLiteral("sans"))); // usable for the rest of the run

    const QString outside = m_dir.path() + QStringLiteral("/outside");
    // The file sits below 2.37, the version folder an installed font would have, so a removal that
    // went through the link would reach it.
    writeFile(outside + QStringLiteral("/2.37/keep.txt"), "kept");
    ASSERT_TRUE(QFile::link(outside, root() + QStringLiteral("/serif")));
    kit::waitFor(fonts->remove(QStringLiteral("serif")));
    // isSymLink looks at the link itself, whereas exists follows it and would also be false for a
    // link whose target is gone.
    EXPECT_FALSE(QFileInfo(root() + QStringLiteral("/serif")).isSymLink());
    EXPECT_EQ(readFile(outside + QStringLiteral("/2.37/keep.txt")), "kept");

    // An id that is not in the catalogue must complete quietly; an exception here would fail the
    // test.
    kit::waitFor(fonts->remove(QStringLiteral("unknown")));
}

} // namespace
} // namespace velumo
