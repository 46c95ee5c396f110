/*
 * Runs httpFontFetch against an HTTP server on the loopback address and checks what comes back.
 * The fixture writes one body file into a temporary folder that the server publishes; each test
 * then changes how the server answers a path, or adds redirects, and runs the fetch to its end
 * with kit::waitFor. Successes are judged by the body and the requests the server recorded,
 * failures by the text of the thrown exception, so the wording of the messages is part of what is
 * tested.
 */
#include "platform/font_fetch.h"

#include "support/loopback_http_server.h"

#include "kit/async/wait_for.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velumo {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;

class FontFetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        QFile file(m_folder.path() + QStringLiteral("/body.bin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 7 and 256 share no factor, so the low bytes run through all 256 values before they
        // repeat. Zeros and line breaks are among them, which would expose a fetch that treats the
        // body as text.
        for (int i = 0; i < 300000; ++i)
            m_body += char(i * 7);
        file.write(m_body);
        // The header checks expect this value behind the prefix "velumo-", so both places must
        // change together.
        qputenv("VELUMO_FONT_CLIENT_TOKEN", "0123456789abcdef01234567");
    }

    QString url() const { return m_server.origin() + QStringLiteral("/body.bin"); }

    // The failure's text form, or "" when the fetch succeeded.
    QString failureOf(FetchLimits limits)
    {
        // Only kit::Exception is turned into text; an exception of another type leaves the
        // function and fails the test.
        try {
            kit::waitFor(httpFontFetch(url(), {}, limits));
            return {};
        } catch (const kit::Exception& error) {
            return error.toString();
        }
    }

    // The order matters: the server's initialiser reads the folder's path, and the server is
    // destroyed before the folder is removed.
    QTemporaryDir m_folder;
    LoopbackHttpServer m_server{m_folder.path()};
    QByteArray m_body;
};

TEST_F(FontFetch, GivesTheBodyWithProgressAndSendsTheClientHeaders)
{
    QList<qint64> progress;
    const QByteArray body = kit::waitFor(httpFontFetch(url(), [&](qint64 received) { progress << received; }));
    EXPECT_EQ(body, m_body);
    ASSERT_FALSE(progress.isEmpty());
    // Progress reports are running totals, not the size of each chunk: they may repeat but not
    // fall, and the last one equals the whole body of 300000 bytes.
    EXPECT_TRUE(std::is_sorted(progress.cbegin(), progress.cend()));
    EXPECT_EQ(progress.last(), m_body.size());

    ASSERT_EQ(m_server.requests().size(), 1);
    const auto& headers = m_server.requests().first().headers;
    EXPECT_EQ(headers.value("user-agent"), "Velumo");
    EXPECT_EQ(headers.value("x-font-client"), "velumo-0123456789abcdef01234567");
}

TEST_F(FontFetch, StatusOtherThan200Fails)
{
    m_server.setBehaviour(QStringLiteral("/body.bin"), LoopbackHttpServer::Behaviour::notFound);
    EXPECT_EQ(failureOf({}), QStringLiteral("HttpError: HTTP 404"));
}

TEST_F(FontFetch, BodyIsCappedAfterItsLastAllowedByte)
{
    FetchLimits limits;
    // The limit is inclusive: 300000 bytes pass with a limit of 300000 and fail with 299999.
    limits.maxBytes = m_body.size();
    EXPECT_EQ(failureOf(limits), QString());
    limits.maxBytes = m_body.size() - 1;
    EXPECT_EQ(failureOf(limits), QStringLiteral("HttpError: 文件过大"));
}

TEST_F(FontFetch, EachTimeOutEndsTheFetch)
{
    struct Case {
        LoopbackHttpServer::Behaviour behaviour;
        FetchLimits limits;
        const char* failure;
    };
    // Each row cuts one of the three time limits to 100 ms and leaves the others at 10 s, so the
    // message shows which limit ended the fetch. The first two rows use the same server behaviour
    // and differ only in the limit.
    const Case cases[] = {
        {LoopbackHttpServer::Behaviour::delayHeaders, {100ms, 10s, 10s}, "TimeoutError: 连接字体服务器超时"},
        {LoopbackHttpServer::Behaviour::delayHeaders, {10s, 100ms, 10s}, "TimeoutError: 等待字体服务器响应超时"},
        {LoopbackHttpServer::Behaviour::stallBody, {10s, 10s, 100ms}, "TimeoutError: 接收数据超时"},
    };
    for (const Case& c : cases) {
        m_server.setBehaviour(QStringLiteral("/body.bin"), c.behaviour);
        EXPECT_EQ(failureOf(c.limits), QString::fromUtf8(c.failure));
    }
}

TEST_F(FontFetch, FollowsAFewRedirectsThatStayOnThisMachine)
{
    // Absolute and relative locations, up to five hops; the body is the final answer's.
    m_server.setRedirect(QStringLiteral("/a"), m_server.origin() + QStringLiteral("/b"));
    m_server.setRedirect(QStringLiteral("/b"), QStringLiteral("/c"));
    // Without a leading slash the location is resolved against /c, which gives /body.bin. The
    // chain is therefore /a, /b, /c, /body.bin: three redirects and four requests.
    m_server.setRedirect(QStringLiteral("/c"), QStringLiteral("body.bin"));
    EXPECT_EQ(kit::waitFor(httpFontFetch(m_server.origin() + QStringLiteral("/a"))), m_body);
    EXPECT_EQ(m_server.requests().size(), 4);
    EXPECT_EQ(m_server.requests().last().headers.value("x-font-client"), "velumo-0123456789abcdef01234567");

    struct Case {
        const char* start;
        const char* failure;
    };
    // /loop0 to /loop5 each point to the next number, six redirects in all, one more than the
    // fetch follows.
    for (int i = 0; i < 6; ++i)
        m_server.setRedirect(QStringLiteral("/loop%1").arg(i), QStringLiteral("/loop%1").arg(i + 1));
    m_server.setRedirect(QStringLiteral("/away"), QStringLiteral("http://fonts.example.com/v1/manifest.json"));
    m_server.setRedirect(QStringLiteral("/ftp"), QStringLiteral("ftp://127.0.0.1/body.bin"));
    // The /ftp row shows that the loopback host alone is not enough: the scheme is checked on
    // redirects too.
    const Case cases[] = {
        {"/loop0", "HttpError: 重定向次数过多"},
        {"/away", "HttpError: 字体服务器只能通过 https 访问：http://fonts.example.com/v1/manifest.json"},
        {"/ftp", "HttpError: 字体服务器只能通过 https 访问：ftp://127.0.0.1/body.bin"},
    };
    for (const Case& c : cases) {
        try {
            kit::waitFor(httpFontFetch(m_server.origin() + QString::fromUtf8(c.start)));
            ADD_FAILURE() << c.start;
        } catch (const kit::Exception& error) {
            EXPECT_EQ(error.toString(), QString::fromUtf8(c.failure)) << c.start;
        }
    }
    // Five redirects are followed: the sixth answer ends the chain.
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/loop5")), 1);
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/loop6")), 0);
}

TEST_F(FontFetch, OnlyHttpsLeavesThisMachine)
{
    for (const char* address : {"http://fonts.example.com/v1/manifest.json", "ftp://127.0.0.1/x", "not a url"}) {
        try {
            kit::waitFor(httpFontFetch(QString::fromUtf8(address)));
            // Reached only if the fetch returns normally, which would mean the address was
            // accepted.
            ADD_FAILURE() << address;
        } catch (const HttpError& error) {
            EXPECT_FALSE(error.message().isEmpty());
        }
    }
    EXPECT_TRUE(m_server.requests().isEmpty());
}

} // namespace
} // namespace velumo
