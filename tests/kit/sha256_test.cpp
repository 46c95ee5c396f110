/*
 * Checks SHA-256 against the known digests of empty input and "abc", and that feeding "a" then
 * "bc" equals hashing "abc" at once.
 */
#include "kit/crypto/sha256.h"

#include <gtest/gtest.h>

using namespace velumo::kit;

TEST(Sha256, KnownDigestsAndIncrementalEquality)
{
    EXPECT_EQ(sha256Hex(QByteArray()), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(sha256Hex("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    Sha256 digest;
    digest.add("a", 1);
    digest.add("bc", 2);
    EXPECT_EQ(digest.finish(), sha256("abc"));
}
