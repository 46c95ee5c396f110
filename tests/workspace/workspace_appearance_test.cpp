#include "workspace/workspace_controller.h"

#include "kit/async/wait_for.h"
#include "kit/crypto/sha256.h"
#include "kit/json/json.h"
#include "support/loopback_http_server.h"
#include "support/null_system_trash.h"
#include "support/test_files.h"
#include "workspace/theme_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace velumo {
namespace {

using test::LoopbackHttpServer;
using test::readFile;
using test::writeFile;

const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

QString fileUrl(const QString& id)
{
    return QStringLiteral("/v1/files/") + id + QStringLiteral("/1/face.ttf");
}

// A font server on the loopback interface that publishes every downloadable theme font (each one DejaVu
// face), an application data folder whose cached manifest lists them, and settings on the "studio" theme,
// which needs no downloads.
class AppearanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QFileInfo::exists(kDejaVu)) << "fonts-dejavu-core is missing";
        const QByteArray face = readFile(kDejaVu);
        kit::Json fonts = kit::Json::array();
        for (const QString& id : ThemeFonts::allDownloads() + QStringList{QStringLiteral("plain-sans")}) {
            const QString path = id + QStringLiteral("/1/face.ttf");
            writeFile(served() + fileUrl(id), face);
            const kit::Json file{{"path", kit::toStd(path)},
                                 {"size", face.size()},
                                 {"sha256", kit::toStd(kit::sha256Hex(face))}};
            fonts.push_back({{"id", kit::toStd(id)},
                             {"version", "1"},
                             {"names", {{"en", kit::toStd(id)}}},
                             {"languages", {"en"}},
                             {"files", {file}},
                             {"preview", file}});
        }
        writeFile(appData() + QStringLiteral("/fonts/manifest.json"),
                   kit::encodeJson({{"fonts", fonts}}, kit::FinalNewline::no));
        writeFile(appData() + QStringLiteral("/settings.json"),
                   R"({"theme": "studio", "lightTheme": "studio", "darkTheme": "studio-dark"})");
        m_server = std::make_unique<LoopbackHttpServer>(served());
        qputenv("VELUMO_FONT_SERVER", m_server->origin().toUtf8());
    }

    void TearDown() override { qunsetenv("VELUMO_FONT_SERVER"); }

    QString served() const { return m_dir.path() + QStringLiteral("/served"); }
    QString appData() const { return m_dir.path() + QStringLiteral("/data"); }

    // A controller with the cached manifest loaded; `appearance` signals are counted.
    std::unique_ptr<WorkspaceController> controller()
    {
        auto ctl = std::make_unique<WorkspaceController>(AppEnv{appData(), std::make_shared<test::NullSystemTrash>()});
        kit::waitFor(ctl->fonts().loadCached());
        EXPECT_TRUE(ctl->fonts().manifest().has_value());
        QObject::connect(ctl.get(), &WorkspaceController::appearance, [this] { ++m_appearance; });
        return ctl;
    }

    // Runs the event loop until the running download pass, started without a waiter, has ended.
    static void waitForPasses(const WorkspaceController& ctl)
    {
        QElapsedTimer timer;
        timer.start();
        while (ctl.fontDownloadRunning() && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        ASSERT_FALSE(ctl.fontDownloadRunning());
    }

    int requests(const QString& id) const { return m_server->requestCount(fileUrl(id)); }

    QTemporaryDir m_dir;
    std::unique_ptr<LoopbackHttpServer> m_server;
    int m_appearance = 0;
};

TEST_F(AppearanceTest, RequestsDuringAPassGiveOneRerun)
{
    // A font that always fails is tried once by every pass that reaches the fonts of all themes.
    m_server->setBehaviour(fileUrl(QStringLiteral("gowun-batang")), LoopbackHttpServer::Behaviour::notFound);
    auto ctl = controller();
    auto pass = ctl->downloadThemeFonts();
    ASSERT_TRUE(ctl->fontDownloadRunning()); // waiting for the first font of all themes
    ctl->setTheme(QStringLiteral("washi"));
    ctl->setTheme(QStringLiteral("gaozhi"));
    EXPECT_TRUE(ctl->fontDownloadAgain());
    EXPECT_EQ(m_appearance, 2);
    kit::waitFor(std::move(pass));
    waitForPasses(*ctl);

    EXPECT_FALSE(ctl->fontDownloadAgain());
    EXPECT_EQ(requests(QStringLiteral("gowun-batang")), 1); // the first pass yielded, one rerun ran
    EXPECT_EQ(requests(QStringLiteral("noto-serif-sc")), 1);
    // The rerun announced each font of the theme in use; the others came silently.
    EXPECT_EQ(m_appearance, 4);
    EXPECT_TRUE(ctl->fonts().isRegistered(QStringLiteral("noto-serif-tc")));
    EXPECT_TRUE(ctl->fonts().isRegistered(QStringLiteral("lxgw-wenkai-tc")));
    for (const QString& id : ThemeFonts::allDownloads()) {
        const bool installed = ctl->fonts().isInstalled(*ctl->fonts().byId(id));
        EXPECT_EQ(installed, id != QLatin1String("gowun-batang")) << id.toStdString();
    }
    EXPECT_EQ(requests(QStringLiteral("plain-sans")), 0); // no theme's font
}

TEST_F(AppearanceTest, PassJoinsAnInstallOfTheSameFont)
{
    auto ctl = controller();
    ctl->setTheme(QStringLiteral("xuan"));
    ASSERT_TRUE(ctl->fontDownloadRunning());
    auto body = ctl->setBodyFont(QStringLiteral("noto-serif-sc"));
    kit::waitFor(std::move(body));
    waitForPasses(*ctl);
    EXPECT_EQ(requests(QStringLiteral("noto-serif-sc")), 1);
    EXPECT_EQ(ctl->settings().bodyFont(), QStringLiteral("noto-serif-sc"));
}

TEST_F(AppearanceTest, RerunAskedForDuringAFailedPassStillRuns)
{
    auto ctl = controller();
    ctl->settings().setTheme(QStringLiteral("xuan"));
    // The listener fails at the announcement that brings the count down to zero.
    int failAfter = 0;
    QObject::connect(ctl.get(), &WorkspaceController::appearance, [&failAfter] {
        if (failAfter > 0 && --failAfter == 0)
            throw std::runtime_error("listener failed");
    });

    auto pass = ctl->downloadThemeFonts(); // installing noto-serif-sc
    failAfter = 2; // the theme change passes, the announcement of noto-serif-sc fails the pass
    ctl->setTheme(QStringLiteral("hanji"));
    kit::waitFor(std::move(pass));
    EXPECT_EQ(failAfter, 0);
    EXPECT_FALSE(ctl->fontDownloadRunning());
    EXPECT_TRUE(ctl->fonts().isRegistered(QStringLiteral("gowun-dodum")));
    EXPECT_TRUE(ctl->fonts().isRegistered(QStringLiteral("gowun-batang")));

    // Without a request the failure ends the pass, and the next request starts a new one. (A new run, whose
    // font library has registered nothing yet.)
    ctl = controller();
    QObject::connect(ctl.get(), &WorkspaceController::appearance, [&failAfter] {
        if (failAfter > 0 && --failAfter == 0)
            throw std::runtime_error("listener failed");
    });
    failAfter = 2;
    ctl->setTheme(QStringLiteral("gaozhi"));
    waitForPasses(*ctl);
    EXPECT_EQ(failAfter, 0);
    EXPECT_TRUE(ctl->fonts().isRegistered(QStringLiteral("noto-serif-tc")));
    EXPECT_FALSE(ctl->fonts().isRegistered(QStringLiteral("lxgw-wenkai-tc")));
    ctl->setTheme(QStringLiteral("gaozhi-dark"));
    waitForPasses(*ctl);
    EXPECT_TRUE(ctl->fonts().isRegistered(QStringLiteral("lxgw-wenkai-tc")));
}

TEST_F(AppearanceTest, FontSettingsChangeOnlyOnceTheFontIsInstalled)
{
    m_server->setBehaviour(fileUrl(QStringLiteral("gowun-batang")), LoopbackHttpServer::Behaviour::wrongBytes);
    auto ctl = controller();
    const QByteArray settingsFile = readFile(appData() + QStringLiteral("/settings.json"));
    const struct {
        QString value;
    } failing[] = {{QStringLiteral("gowun-batang")}, {QStringLiteral("missing-font")}};
    for (const auto& font : failing) {
        kit::waitFor(ctl->setBodyFont(font.value));
        kit::waitFor(ctl->setSourceFont(font.value));
        EXPECT_EQ(ctl->settings().bodyFont(), QStringLiteral("theme")) << font.value.toStdString();
        EXPECT_EQ(ctl->settings().sourceFont(), QStringLiteral("jetbrains-mono"));
    }
    EXPECT_EQ(m_appearance, 0);
    EXPECT_EQ(readFile(appData() + QStringLiteral("/settings.json")), settingsFile);
    EXPECT_TRUE(ctl->fonts().failed().contains(QStringLiteral("gowun-batang")));

    kit::waitFor(ctl->setBodyFont(QStringLiteral("plain-sans")));
    EXPECT_EQ(ctl->settings().bodyFont(), QStringLiteral("plain-sans"));
    EXPECT_TRUE(ctl->fonts().isRegistered(QStringLiteral("plain-sans")));
    EXPECT_EQ(m_appearance, 1);

    // The fixed values never download and take effect at once.
    const int before = m_server->requests().size();
    auto system = ctl->setBodyFont(QStringLiteral("system"));
    EXPECT_EQ(ctl->settings().bodyFont(), QStringLiteral("system"));
    auto mono = ctl->setSourceFont(QStringLiteral("jetbrains-mono"));
    kit::waitFor(std::move(system));
    kit::waitFor(std::move(mono));
    EXPECT_EQ(m_appearance, 3);
    EXPECT_EQ(m_server->requests().size(), before);
}

TEST_F(AppearanceTest, InitFontsActivatesWhatIsOnDisk)
{
    {
        // An empty fonts folder: nothing to activate, and the run still completes.
        WorkspaceController empty(
            AppEnv{m_dir.path() + QStringLiteral("/empty"), std::make_shared<test::NullSystemTrash>()});
        kit::waitFor(empty.initFonts());
        EXPECT_FALSE(empty.fonts().manifest().has_value());
        EXPECT_TRUE(empty.fonts().registered().isEmpty());
    }
    {
        auto ctl = controller();
        ctl->settings().setTheme(QStringLiteral("system"));
        ctl->settings().setLightTheme(QStringLiteral("gaozhi"));
        ctl->settings().setDarkTheme(QStringLiteral("moye"));
        kit::waitFor(ctl->setBodyFont(QStringLiteral("plain-sans")));
        kit::waitFor(ctl->downloadThemeFonts());
    }
    const int before = m_server->requests().size();
    auto ctl = controller();
    kit::waitFor(ctl->initFonts());
    const QStringList active{QStringLiteral("plain-sans"), QStringLiteral("noto-serif-tc"),
                             QStringLiteral("lxgw-wenkai-tc"), QStringLiteral("noto-serif-sc")};
    for (const QString& id : active)
        EXPECT_TRUE(ctl->fonts().isRegistered(id)) << id.toStdString();
    EXPECT_EQ(ctl->fonts().registered().size(), active.size());
    EXPECT_EQ(m_server->requests().size(), before);
}

TEST_F(AppearanceTest, ControllerEndedDuringAPass)
{
    auto ctl = controller();
    ctl->setTheme(QStringLiteral("xuan"));
    auto body = ctl->setBodyFont(QStringLiteral("noto-serif-sc"));
    ASSERT_TRUE(ctl->fontDownloadRunning());
    ctl.reset();
    // The pass and the font setting wait on one download of the theme's font: its answer ends both, the pass
    // there, with its controller gone, before going on to other themes' fonts.
    kit::waitFor(std::move(body));
    EXPECT_EQ(m_appearance, 1); // only the theme change
    EXPECT_EQ(m_server->requests().size(), m_server->requestCount(fileUrl(QStringLiteral("noto-serif-sc"))));
}

TEST_F(AppearanceTest, ThemeAndLanguageSettings)
{
    auto ctl = controller();
    ctl->setSystemThemes(std::nullopt, QStringLiteral("moye"));
    EXPECT_EQ(ctl->settings().lightTheme(), QStringLiteral("studio"));
    EXPECT_EQ(ctl->settings().darkTheme(), QStringLiteral("moye"));
    ctl->setSystemThemes(QStringLiteral("moye"), QStringLiteral("xuan")); // each of the wrong kind
    EXPECT_EQ(ctl->settings().lightTheme(), QStringLiteral("studio"));
    EXPECT_EQ(ctl->settings().darkTheme(), QStringLiteral("moye"));
    ctl->setLanguage(QStringLiteral("zh"));
    ctl->setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(ctl->settings().language(), QStringLiteral("zh"));
    EXPECT_EQ(m_appearance, 4);
    waitForPasses(*ctl);
}

TEST_F(AppearanceTest, FailedSettingsWriteBecomesTheLastError)
{
    auto ctl = controller();
    int changes = 0;
    QObject::connect(ctl.get(), &WorkspaceController::changed, [&changes] { ++changes; });
    // A folder in the way of settings.json makes every write fail.
    QFile::remove(appData() + QStringLiteral("/settings.json"));
    ASSERT_TRUE(QDir().mkpath(appData() + QStringLiteral("/settings.json/x")));
    ctl->setLanguage(QStringLiteral("en"));
    EXPECT_TRUE(ctl->error());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(m_appearance, 1);
    EXPECT_EQ(ctl->settings().language(), QStringLiteral("en")); // kept for this run
}

} // namespace
} // namespace velumo
