#pragma once
// A font server on the loopback interface with four downloadable fonts, and a workspace controller whose font
// library uses it: for the tests of the font picker's model and view.

#include "kit/crypto/sha256.h"
#include "kit/json/json.h"
#include "platform/font_library.h"
#include "support/loopback_http_server.h"
#include "support/null_system_trash.h"
#include "support/test_files.h"
#include "workspace/workspace_controller.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace velumo::test {

inline const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

inline QString fileUrl(const QString& id)
{
    return QStringLiteral("/v1/files/") + id + QStringLiteral("/1/face.ttf");
}

// A font server on the loopback interface with four fonts (each one DejaVu face): "kai" for Chinese, with a
// Chinese name; "serif" for Chinese and Latin; "grotesk" for Latin; "mono-x" for code.
class FontServerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QFileInfo::exists(kDejaVu)) << "fonts-dejavu-core is missing";
        m_face = test::readFile(kDejaVu);
        kit::Json fonts = kit::Json::array();
        const struct {
            const char* id;
            kit::Json names;
            kit::Json languages;
        } entries[] = {
            {"kai", {{"en", "Kai Script"}, {"zh", "楷体"}}, {"zh-Hans"}},
            {"serif", {{"en", "<b>Serif</b>"}}, {"zh-Hans", "en"}},
            {"grotesk", {{"en", "Grotesk"}}, {"en"}},
            {"mono-x", {{"en", "Mono X"}}, {"code"}},
        };
        for (const auto& entry : entries) {
            const QString id = QString::fromLatin1(entry.id);
            test::writeFile(served() + fileUrl(id), m_face);
            const kit::Json file{{"path", kit::toStd(id + QStringLiteral("/1/face.ttf"))},
                                 {"size", m_face.size()},
                                 {"sha256", kit::toStd(kit::sha256Hex(m_face))}};
            fonts.push_back({{"id", entry.id}, {"version", "1"}, {"names", entry.names}, {"languages", entry.languages},
                             {"files", {file}}, {"preview", file}});
        }
        test::writeFile(served() + QStringLiteral("/v1/manifest.json"), kit::encodeJson({{"fonts", fonts}}, kit::FinalNewline::no));
        m_server = std::make_unique<LoopbackHttpServer>(served());
        qputenv("VELUMO_FONT_SERVER", m_server->origin().toUtf8());
        m_controller = std::make_unique<WorkspaceController>(
            AppEnv{m_dir.path() + QStringLiteral("/data"), std::make_shared<NullSystemTrash>()});
    }

    void TearDown() override { qunsetenv("VELUMO_FONT_SERVER"); }

    QString served() const { return m_dir.path() + QStringLiteral("/served"); }
    FontLibrary& fonts() const { return m_controller->fonts(); }

    QTemporaryDir m_dir;
    QByteArray m_face;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<WorkspaceController> m_controller;
};

} // namespace velumo::test
