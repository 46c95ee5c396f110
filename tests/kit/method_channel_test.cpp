/*
 * Sends method calls between two channels of the same name over a linked pair of messengers in one
 * process. A call goes from the caller to the handler set on the server, where serve chooses the
 * outcome by method name; waitFor then turns the returned task into a value or a thrown exception.
 * Together the tests show that values, errors and the lack of a handler all reach the calling
 * side.
 */
#include "kit/engines/method_channel.h"

#include "kit/async/wait_for.h"
#include <gtest/gtest.h>

using namespace velumo::kit;

namespace {

struct LinkedChannels {
    // The messengers come before the channels that are given their addresses: members are built in
    // this order and destroyed in reverse, so the messengers outlive the channels.
    BinaryMessenger callerEnd;
    BinaryMessenger serverEnd;
    MethodChannel caller{QStringLiteral("test/channel"), &callerEnd};
    MethodChannel server{QStringLiteral("test/channel"), &serverEnd};
    LinkedChannels() { BinaryMessenger::link(callerEnd, serverEnd); }
};

// Takes the call by value, so the coroutine frame holds its own copy after the handler lambda has
// returned.
QCoro::Task<QVariant> serve(MethodCall call)
{
    if (call.method == QLatin1String("echo"))
        co_return call.arguments;
    if (call.method == QLatin1String("fail"))
        throw PlatformException(QStringLiteral("bad_args"), std::nullopt, QStringLiteral("why"));
    if (call.method == QLatin1String("crash"))
        throw std::runtime_error("boom");
    throw MissingPluginException(call.method);
}

} // namespace

TEST(MethodChannel, ValuesRoundTripAndAnswersAreAsynchronous)
{
    LinkedChannels link;
    bool served = false;
    link.server.setMethodCallHandler([&](MethodCall call) {
        served = true;
        return serve(std::move(call));
    });
    const QVariantMap value{{QStringLiteral("n"), 3}, {QStringLiteral("list"), QVariantList{true, 1.5, QStringLiteral("t")}}};
    auto task = link.caller.invokeMethod(QStringLiteral("echo"), value);
    // Read before waitFor: the handler must not have run by the time invokeMethod returns.
    EXPECT_FALSE(served) << "delivered inside the sending call";
    const QVariantMap answer = velumo::kit::waitFor(std::move(task)).toMap();
    EXPECT_EQ(answer.value(QStringLiteral("n")).toInt(), 3);
    EXPECT_EQ(answer.value(QStringLiteral("list")).toList().at(1).toDouble(), 1.5);
}

TEST(MethodChannel, ErrorsAndNotImplemented)
{
    LinkedChannels link;
    try {
        velumo::kit::waitFor(link.caller.invokeMethod(QStringLiteral("echo")));
        FAIL() << "no handler must answer not implemented";
    } catch (const MissingPluginException&) {
    }

    link.server.setMethodCallHandler(serve);
    try {
        velumo::kit::waitFor(link.caller.invokeMethod(QStringLiteral("fail")));
        FAIL();
    } catch (const PlatformException& error) {
        EXPECT_EQ(error.code(), QStringLiteral("bad_args"));
        EXPECT_FALSE(error.errorMessage());
        EXPECT_EQ(error.toString(), QStringLiteral("PlatformException(bad_args, null, why)"));
    }
    try {
        velumo::kit::waitFor(link.caller.invokeMethod(QStringLiteral("crash")));
        FAIL();
    } catch (const PlatformException& error) {
        // An exception of another type also arrives as a PlatformException, with the code "error"
        // and its what() as the message.
        EXPECT_EQ(error.code(), QStringLiteral("error"));
        EXPECT_EQ(error.message(), QStringLiteral("boom"));
    }
    EXPECT_THROW(velumo::kit::waitFor(link.caller.invokeMethod(QStringLiteral("unknown"))), MissingPluginException);
}
