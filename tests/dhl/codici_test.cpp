// The code tables of the DHL file.
#include "dhl/codicidhl.h"

#include <gtest/gtest.h>

// Each conversion must match the whole text exactly, case included: unknown or lower-case text
// decodes to 0, and a code outside a table, 0 included, gives an empty string.
TEST(TabelleCodici, ConversionsAreExactAndCaseSensitive)
{
    EXPECT_EQ(ProdottoDHLDaTesto(QStringLiteral("ECX")), 1);
    EXPECT_EQ(ProdottoDHLDaTesto(QStringLiteral("DSI")), 4);
    EXPECT_EQ(ProdottoDHLDaTesto(QStringLiteral("ecx")), 0);
    EXPECT_EQ(TestoProdottoDHL(3), QStringLiteral("WPX"));
    EXPECT_EQ(TestoProdottoDHL(5), QString());
    EXPECT_EQ(MotivoEsportazioneDaTesto(QStringLiteral("R")), 3);
    EXPECT_EQ(TestoMotivoEsportazione(0), QString());
    EXPECT_EQ(CliForDaTesto(QStringLiteral("F")), 2);
    EXPECT_EQ(CliForDaTesto(QStringLiteral("")), 0);
    // From the bytes of the code page: the same.
    EXPECT_EQ(ProdottoDHLDaTesto(QByteArrayView("WPX")), 3);
    EXPECT_EQ(ProdottoDHLDaTesto(QByteArrayView("wpx")), 0);
    // One extra byte after a valid code is neither ignored nor trimmed, so the whole view fails to
    // match and gives 0.
    EXPECT_EQ(ProdottoDHLDaTesto(QByteArrayView("WPX\xA0")), 0);
    EXPECT_EQ(MotivoEsportazioneDaTesto(QByteArrayView("T")), 2);
    EXPECT_EQ(CliForDaTesto(QByteArrayView("C")), 1);
    EXPECT_EQ(CliForDaTesto(QByteArrayView()), 0);
    EXPECT_EQ(TestoFormatoNazione(1), QStringLiteral("2"));
    EXPECT_EQ(TestoFormatoNazione(3), QStringLiteral("3"));
    // The text of a code is not the code itself: 4 gives "3", while 0 has no text.
    EXPECT_EQ(TestoIndiceZeroTre(4), QStringLiteral("3"));
    EXPECT_EQ(TestoIndiceZeroTre(0), QString());
}
