/*
 * Checks the shortcut helpers where the primary key is Control, and the tracking of an input
 * method's composition. Composition is simulated by sending input method events straight to a
 * field that `trackComposing` has been called on.
 */
#include "ui/widgets/keys.h"

#include "widget_fixture.h"

#include <QInputMethodEvent>
#include <QLineEdit>

namespace velumo {
namespace {

TEST(PrimaryKey, CommandIsControlHere)
{
    EXPECT_EQ(primaryKey(Qt::Key_N), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(primaryKey(Qt::Key_N, true), QKeySequence(QStringLiteral("Ctrl+Shift+N")));
    EXPECT_EQ(shortcutLabel(primaryKey(Qt::Key_O)), QKeySequence(QStringLiteral("Ctrl+O")).toString(QKeySequence::NativeText));
}

TEST(IsComposing, FollowsThePreeditOfTheInputMethod)
{
    QLineEdit field;
    EXPECT_FALSE(isComposing(&field));
    trackComposing(&field);
    QInputMethodEvent preedit(QStringLiteral("zhong"), {});
    QApplication::sendEvent(&field, &preedit);
    EXPECT_TRUE(isComposing(&field));
    EXPECT_TRUE(field.text().isEmpty());   // Qt keeps the pre-edit out of the text
    // A default event has an empty pre-edit, so this one both ends the composition and inserts the
    // committed text.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("中"));
    QApplication::sendEvent(&field, &commit);
    EXPECT_FALSE(isComposing(&field));
    EXPECT_EQ(field.text(), QStringLiteral("中"));
}

} // namespace
} // namespace velumo
