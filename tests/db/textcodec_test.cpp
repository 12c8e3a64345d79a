#include "db/textcodec.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCodec, EveryByteSurvivesDecodeAndEncode)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = db::decode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(db::encode(text), all);

    // The five bytes the code page leaves free stand for the matching control characters.
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(text[b].unicode(), b) << b;
}

TEST(TextCodec, KnownCharacters)
{
    const QString text = QString::fromUtf8("àèìòù€ŠšŽžŒœŸ“”‘’–—…™");
    const QByteArray bytes("\xE0\xE8\xEC\xF2\xF9\x80\x8A\x9A\x8E\x9E\x8C\x9C\x9F\x93\x94\x91\x92\x96\x97\x85\x99");
    EXPECT_EQ(db::encode(text), bytes);
    EXPECT_EQ(db::decode(bytes), text);
}

TEST(TextCodec, UnrepresentableCharactersBecomeQuestionMarks)
{
    struct Case {
        const char *utf8;
        QByteArray expected;
    };
    const Case cases[] = {
        {"a\u2603b", "a?b"},                 // snowman
        {"\xF0\x9F\x98\x80", "?"},           // outside the BMP: one character, one '?'
        {"x\u0100y", "x?y"},                 // Latin Extended-A letter not in the page
        {"\u0080", "?"},                     // a C1 control whose byte is the euro sign
        {"\u009F", "?"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(db::encode(QString::fromUtf8(c.utf8)), c.expected) << c.utf8;

    // A lone surrogate is one unrepresentable character too.
    EXPECT_EQ(db::encode(QString(QChar(0xD800)) + u'z'), QByteArray("?z"));
}

TEST(TextCodec, EncodeAgreesWithDecodeForEveryBmpCharacter)
{
    // Whatever a character encodes to must decode back to it, unless it became '?'.
    for (int u = 0; u <= 0xFFFF; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        const QString ch{QChar(char16_t(u))};
        const QByteArray b = db::encode(ch);
        ASSERT_EQ(b.size(), 1) << u;
        if (b != "?" || u == '?') {
            EXPECT_EQ(db::decode(b), ch) << u;
        }
    }
}

} // namespace
