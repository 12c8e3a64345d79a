// The DHL file as DHL's reader takes it: fields, cuts, number patterns and every finding, written
// from documents filled by hand.
#include "db/textcodec.h"
#include "dhl/documentispedizdhl.h"
#include "dhl/filespedizdhl.h"
#include "session/errore.h"
#include "session/parametrimodulo.h"
#include "support/ambiente.h"
#include "support/testo.h"

#include <QFile>
#include <QLocale>
#include <functional>

using testsupport::AmbienteSpediz;
using testsupport::Schema;
using testsupport::TestFolder;

namespace {

// A document's text as the database holds it: bytes of Windows-1252.
QByteArray b(const char *testo)
{
    // Decodes the UTF-8 literal and encodes it with db::encode, so "ì" becomes the single byte the
    // file must hold rather than two UTF-8 bytes.
    return db::encode(QString::fromUtf8(testo));
}

// Peso prints one decimal with ".", Importo prints two with ",", and Intero rounds to a whole
// number with halves going to the even neighbour; none of them groups thousands. For example,
// 1234.5 gives "1234.5", "1234,50" and 1234, 13.5 gives 14 and -2.5 gives -2.
TEST(FileDHLNumeri, PatternsHaveTheirOwnSeparatorsAndRoundings)
{
    // Whatever the process's number format, the file's separators stay.
    const QLocale prima;
    // German uses "," for decimals and "." for groups, the opposite of Peso's pattern, so any
    // dependence on the default locale would show in the results.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const struct {
        double valore;
        const char *peso, *importo;
        double intero;
    } casi[] = {
        {12.34, "12.3", "12,34", 12},
        {12.35, "12.4", "12,35", 12},
        {1234.5, "1234.5", "1234,50", 1234},  // 1234,5 is a half: even
        {99.99, "100.0", "99,99", 100},
        {12.5, "12.5", "12,50", 12},
        {13.5, "13.5", "13,50", 14},
        {40.4, "40.4", "40,40", 40},
        {0.005, "0.0", "0,01", 0},
        {1234567.891, "1234567.9", "1234567,89", 1234568},  // no thousands grouping
        {-2.5, "-2.5", "-2,50", -2},
    };
    // 0.005 shows that each pattern rounds on its own: Peso gives "0.0" while Importo gives
    // "0,01". 99.99 carries over to "100.0" and 100.
    for (const auto &c : casi) {
        SCOPED_TRACE(c.valore);
        EXPECT_EQ(filedhl::Peso(c.valore), q(c.peso));
        EXPECT_EQ(filedhl::Importo(c.valore), q(c.importo));
        EXPECT_EQ(filedhl::Intero(c.valore), c.intero);
    }
    // Generale uses "," and writes only the decimals needed: 40.4 gives "40,4" and 40 gives "40".
    EXPECT_EQ(filedhl::Generale(40.4), q("40,4"));
    EXPECT_EQ(filedhl::Generale(40), q("40"));
    // Restores the default saved at the start, so the German locale does not leak into later
    // tests.
    QLocale::setDefault(prima);
}

// One file written from documents filled by hand, read back as lines of fields.
class FileDHLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sender's values come from these module parameters rather than from the documents, so
        // the same ones reach every document written.
        parametri = new TParametriSpediz(a.radice.get(), a.dataModule.get());
        parametri->SettaValore(q(parametri::DHL_ACCOUNT_NUMBER), q("1234567890"));  // cut to 9
        // This value has 35 characters. The file keeps the first 30, ending at "-", and the
        // clean-document test expects no warning for this cut.
        parametri->SettaValore(q(parametri::DHL_NOME_MITTENTE), q("Confezioni Bellavista S.r.l. - sede"));
        parametri->SettaValore(q(parametri::DHL_INDIRIZZO1_MITTENTE), q("Via Emilia 1"));
        parametri->SettaValore(q(parametri::DHL_CITTA_MITTENTE), q("Forlì"));
        parametri->SettaValore(q(parametri::DHL_CAP_MITTENTE), q("47121"));
    }

    // A document with everything DHL asks for and one parcel.
    TDDTSpedizDHL *pulito()
    {
        // Each call makes a fresh document, so every case starts from the same state. Parcel C1
        // weighs 12.34 and measures 40 by 30 by 20.
        auto *d = new TDDTSpedizDHL(a.radice.get(), a.dataModule.get());
        d->ID = 15;
        d->Linea = b("DDT");
        d->NDocumento = b("15");
        d->DataDocumento = QDate(2026, 12, 1);
        d->ShipmentReference = b("REF1");
        d->ProdottoDHL = 1;
        d->Descrizione = b("Abiti");
        d->DestNome = b("Rossi");
        d->DestIndirizzo = b("Via Po 1");
        d->DestCitta = b("Torino");
        d->DestCap = b("10100");
        d->DestNazione = b("IT");
        TColloSpediz &c = d->Colli.AggiungiCollo();
        c.Codice = b("C1");
        c.Peso = 12.34;
        c.Lunghezza = 40;
        c.Altezza = 30;
        c.Profondita = 20;
        return d;
    }

    // Writes the documents and returns the lines, each split into its 50 fields.
    QList<QStringList> scrivi(const QList<const TDocumentoSpedizDHL *> &documenti)
    {
        // The lists are cleared on each call, so they hold only the findings of the latest write.
        errori.clear();
        avvisi.clear();
        const QString percorso = cartella.file(q("dhl.csv"));
        {
            // The block ends the file object's life before the file is read back.
            TFileSpedizDHL file(nullptr, a.dataModule.get());
            file.Parametri = parametri;
            file.Errori = &errori;
            file.Avvisi = &avvisi;
            file.ApriFile(percorso);
            for (const TDocumentoSpedizDHL *d : documenti)
                file.ScriviDocumento(*d);
            file.ChiudiFile();
        }
        QFile f(percorso);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        byte = f.readAll();
        QList<QStringList> righe;
        EXPECT_TRUE(byte.endsWith("\r\n"));
        // Splitting on LF leaves each line with its CR, so a valid line ends in "|\r"; the empty
        // piece after the final LF is skipped.
        for (const QByteArray &riga : byte.split('\n')) {
            if (riga.isEmpty())
                continue;
            EXPECT_TRUE(riga.endsWith("|\r")) << riga.toStdString();
            QStringList campi = QString::fromLatin1(riga.chopped(2)).split(u'|');  // 8-bit, as Windows-1252 Latin
            // Each line holds exactly 50 fields: 49 "|" between them and one after the last, which
            // chopped(2) removed along with the CR.
            EXPECT_EQ(campi.size(), 50) << riga.toStdString();
            righe << campi;
        }
        return righe;
    }

    AmbienteSpediz a{Schema::Company};
    TestFolder cartella;
    TParametriSpediz *parametri = nullptr;
    QStringList errori, avvisi;
    // Raw bytes of the last file written, for checks that must not go through any decoding.
    QByteArray byte;
};

const QString kDoc = QString::fromUtf8("Doc. DDT n° 15 del 01/12/2026");

TEST_F(FileDHLTest, ACleanDocumentGivesOneLineInDhlsLayout)
{
    TDDTSpedizDHL *d = pulito();
    d->DestCitta = b("Forlì");
    // One document with one parcel gives exactly one line.
    const QList<QStringList> righe = scrivi({d});
    ASSERT_EQ(righe.size(), 1);
    EXPECT_TRUE(errori.isEmpty()) << errori.join(u'\n').toStdString();
    EXPECT_TRUE(avvisi.isEmpty()) << avvisi.join(u'\n').toStdString();
    // Windows-1252, no byte-order mark, no header.
    EXPECT_TRUE(byte.startsWith("C1|123456789|REF1||Confezioni Bellavista S.r.l. -|"));
    EXPECT_TRUE(byte.contains("|Forl\xEC|")) << byte.toStdString();
    // Fields counted from 1: field 1 is the parcel code, 2 the account cut to 9, 5 the sender name
    // cut to 30, 10 and 20 the two cities, 26 the product text for code 1, 27 the weight 12.34
    // printed by Peso as "12.3", 28 to 30 the sizes, 34 the description, and 39 to 41 hold "N".
    const QStringList attesi{
        "C1", "123456789", "REF1", "", "Confezioni Bellavista S.r.l. -", "", "Via Emilia 1", "", "", QString::fromLatin1("Forl\xEC"),
        "47121", "", "", "", "Rossi", "", "Via Po 1", "", "", QString::fromLatin1("Forl\xEC"),
        "10100", "IT", "2", "", "", "ECX", "12.3", "40", "30", "20",
        "", "", "", "Abiti", "", "", "", "", "N", "N",
        "N", "", "", "", "", "", "", "", "", ""};
    EXPECT_EQ(righe[0], attesi);
}

// The sender's values are characters, cut as characters and then written in Windows-1252; a
// document's texts are the database's bytes, written as they are and decoded for the messages.
TEST_F(FileDHLTest, TextsReachTheFileAsWindows1252BytesAndTheMessagesAsCharacters)
{
    // An emoji (two UTF-16 units) and a CJK sign: one "?" each; the cut to 30 counts the units.
    parametri->SettaValore(q(parametri::DHL_NOME_MITTENTE),
                           q("Confezioni \xF0\x9F\x98\x80 e \xE4\xB8\xAD Bellavista S.r.l."));
    // In the sender name, the first word and its space are 11 UTF-16 units, the emoji adds 2, " e
    // " adds 3, the CJK sign adds 1 and " Bellavista " adds 12, reaching 29; "S" is the 30th.
    // After the cut each sign becomes one "?", so the field shows 29 characters.
    TDDTSpedizDHL *d = pulito();
    // "é", "€", the byte Windows-1252 leaves undefined (kept as its control character) and "ÿ".
    const QByteArray alti("Caf\xE9 \x80 \x81 \xFF", 10);
    // Ten bytes plus 21 "x" make 31, one over the limit of 30, so the file keeps the ten bytes and
    // 20 "x" and one warning is raised. The city's 10 bytes fit its limit of 20, so it gets no
    // warning.
    d->DestNome = alti + QByteArray(21, 'x');
    d->DestCitta = alti;
    // The second clean document gets the same sender cut, and the first document's consignee name
    // does not carry over to it.
    const QList<QStringList> righe = scrivi({d, pulito()});
    ASSERT_EQ(righe.size(), 2);
    for (const QStringList &riga : righe)
        EXPECT_EQ(riga[4], q("Confezioni ? e ? Bellavista S"));
    EXPECT_EQ(righe[0][14], QString::fromLatin1(alti + QByteArray(20, 'x')));
    EXPECT_EQ(righe[0][19], QString::fromLatin1(alti));
    EXPECT_EQ(righe[1][14], q("Rossi"));
    EXPECT_TRUE(byte.contains("|Caf\xE9 \x80 \x81 \xFF|")) << byte.toStdString();
    const QString caratteri = q("Café € ") + QChar(0x81) + q(" ÿ");
    // The warning shows the bytes decoded as characters: first the whole value, then the 30 that
    // were kept.
    EXPECT_EQ(avvisi, QStringList{kDoc + q(" - Nome destinatario \"") + caratteri + QString(21, u'x')
                                  + q("\" troncato a \"") + caratteri + QString(20, u'x') + q("\"")});
    EXPECT_FALSE(byte.contains('\0'));
    EXPECT_EQ(byte.count("\r\n"), 2);
}

TEST_F(FileDHLTest, EveryFindingHasItsKindPrefixAndText)
{
    // Parcel messages add ", collo" and the parcel code to the document prefix.
    const QString collo = kDoc + q(", collo C1");
    // Suffix added to each finding where product 3 leaves a required customs field missing.
    const QString wpx = q(" in caso di prodotto DHL \"EXPRESS WORLDWIDE (non doc)\"");
    // Each case changes one clean document and lists, in order, the errors and warnings it
    // expects, plus some fields of the first line numbered from 1.
    const struct Caso {
        const char *nome;
        std::function<void(TDDTSpedizDHL &)> cambia;
        QStringList errori;
        QStringList avvisi;
        QList<QPair<int, QString>> campi;  // fields of the first line
    } casi[] = {
        {"shipment reference lunga", [](TDDTSpedizDHL &d) { d.ShipmentReference = b("ABCDEFGHIJKLM"); }, {},
         {kDoc + q(" - Shipment reference \"ABCDEFGHIJKLM\" troncata a \"ABCDEFGHIJKL\"")}, {{3, q("ABCDEFGHIJKL")}}},
        {"identificativo lungo", [](TDDTSpedizDHL &d) { d.IdentificativoConsegna = QByteArray(41, 'X'); }, {},
         {kDoc + q(" - Identificativo della consegna \"") + QString(41, u'X') + q("\" troncato a \"") + QString(40, u'X') + q("\"")},
         {{14, QString(40, u'X')}}},
        {"senza prodotto", [](TDDTSpedizDHL &d) { d.ProdottoDHL = 0; }, {kDoc + q(" - Prodotto DHL mancante")}, {},
         {{26, q("")}}},
        {"senza descrizione", [](TDDTSpedizDHL &d) { d.Descrizione.clear(); }, {kDoc + q(" - Descrizione mancante")}, {}, {}},
        {"descrizione lunga", [](TDDTSpedizDHL &d) { d.Descrizione = QByteArray(31, 'd'); }, {},
         {kDoc + q(" - Descrizione \"") + QString(31, u'd') + q("\" troncata a \"") + QString(30, u'd') + q("\"")}, {}},
        {"WPX senza dati doganali", [](TDDTSpedizDHL &d) { d.ProdottoDHL = 3; },
         {kDoc + q(" - Il valore per dogana è obbligatorio") + wpx, kDoc + q(" - La valuta per dogana è obbligatoria") + wpx,
          kDoc + q(" - Il motivo esportazione è obbligatorio") + wpx, kDoc + q(" - Iva del mittente è obbligatoria") + wpx},
         {}, {{26, q("WPX")}}},
        {"WPX completo",
         [](TDDTSpedizDHL &d) {
             // Product 3 requires the customs value, currency, export reason and sender VAT; the
             // previous case left all four out and got four errors. With all four set no error is
             // raised, reason code 1 is written as "P" in field 35, and the value as "1234,50".
             d.ProdottoDHL = 3;
             d.ValorePerDogana = 1234.5;
             d.ValutaPerDogana = b("GBP");
             d.MotivoEsportazione = 1;
             d.IvaMittente = b("IT01234567890");
         },
         {}, {}, {{31, q("1234,50")}, {32, q("GBP")}, {35, q("P")}, {36, q("IT01234567890")}}},
        {"dati doganali lunghi senza WPX",
         [](TDDTSpedizDHL &d) {
             // Without product 3 the customs fields are optional but are still written and cut:
             // the currency to 10 characters and the VAT to 30, each with a warning. The value 10
             // is written as "10,00".
             d.ValorePerDogana = 10;
             d.ValutaPerDogana = b("STERLINEUK1");
             d.IvaMittente = QByteArray(31, '9');
         },
         {},
         {kDoc + q(" - Valuta per dogana \"STERLINEUK1\" troncata a \"STERLINEUK\""),
          kDoc + q(" - Iva del mittente \"") + QString(31, u'9') + q("\" troncata a \"") + QString(30, u'9') + q("\"")},
         {{31, q("10,00")}}},
        {"contrassegno senza dati", [](TDDTSpedizDHL &d) { d.Contrassegno = true; },
         {kDoc + q(" - Valore contrassegno è obbligatorio in caso di spedizione in contrassegno"),
          kDoc + q(" - Valuta contrassegno è obbligatoria in caso di spedizione in contrassegno"),
          kDoc + q(" - Modalità incasso contrassegno è obbligatorio in caso di spedizione in contrassegno")},
         {}, {{39, q("Y")}, {33, q("")}}},
        {"contrassegno con valuta e modo lunghi",
         [](TDDTSpedizDHL &d) {
             // Cash on delivery with all three values set gives no error. An over-long currency is
             // cut to 3 characters and the collection mode to 1, with warnings only. The case
             // before shows each missing value as its own error, with field 33 left empty.
             d.Contrassegno = true;
             d.ValoreContrassegno = 99.99;
             d.ValutaContrassegno = b("EURO");
             d.ModoIncassoContrassegno = b("CC");
         },
         {},
         {kDoc + q(" - Valuta contrassegno \"EURO\" troncata a \"EUR\""),
          kDoc + q(" - Modalità incasso contrassegno \"CC\" troncato a \"C\"")},
         {{33, q("99,99")}, {39, q("Y")}, {42, q("EUR")}, {43, q("C")}}},
        {"senza nome", [](TDDTSpedizDHL &d) { d.DestNome.clear(); }, {kDoc + q(" - Nome destinatario mancante")}, {}, {}},
        {"nome e contatto lunghi",
         [](TDDTSpedizDHL &d) {
             // Name and contact are each cut to 30, with one warning apiece, into fields 15 and
             // 16.
             d.DestNome = QByteArray(31, 'n');
             d.DestContatto = QByteArray(31, 'c');
         },
         {},
         {kDoc + q(" - Nome destinatario \"") + QString(31, u'n') + q("\" troncato a \"") + QString(30, u'n') + q("\""),
          kDoc + q(" - Contatto destinatario \"") + QString(31, u'c') + q("\" troncato a \"") + QString(30, u'c') + q("\"")},
         {{15, QString(30, u'n')}, {16, QString(30, u'c')}}},
        {"senza indirizzo, città, cap e nazione",
         [](TDDTSpedizDHL &d) {
             // Each missing part of the address is a separate error, in the order address, city,
             // cap, nation.
             d.DestIndirizzo.clear();
             d.DestCitta.clear();
             d.DestCap.clear();
             d.DestNazione.clear();
         },
         {kDoc + q(" - Indirizzo destinatario mancante"), kDoc + q(" - Città destinatario mancante"),
          kDoc + q(" - Cap destinatario mancante"), kDoc + q(" - Nazione destinatario mancante")},
         {}, {}},
        {"città, cap, telefono e fax lunghi",
         [](TDDTSpedizDHL &d) {
             // The limits are 20 for city, phone and fax and 12 for cap, written in fields 20, 21,
             // 24 and 25.
             d.DestCitta = QByteArray(21, 'a');
             d.DestCap = QByteArray(13, '1');
             d.DestTelefono = QByteArray(21, '2');
             d.DestFax = QByteArray(21, '3');
         },
         {},
         {kDoc + q(" - Città destinatario \"") + QString(21, u'a') + q("\" troncata a \"") + QString(20, u'a') + q("\""),
          kDoc + q(" - Cap destinatario \"") + QString(13, u'1') + q("\" troncato a \"") + QString(12, u'1') + q("\""),
          kDoc + q(" - Telefono destinatario \"") + QString(21, u'2') + q("\" troncato a \"") + QString(20, u'2') + q("\""),
          kDoc + q(" - Fax destinatario \"") + QString(21, u'3') + q("\" troncato a \"") + QString(20, u'3') + q("\"")},
         {{20, QString(20, u'a')}, {21, QString(12, u'1')}, {24, QString(20, u'2')}, {25, QString(20, u'3')}}},
        {"nazione a tre lettere", [](TDDTSpedizDHL &d) { d.DestNazione = b("ITA"); },
         {kDoc + q(" - Nazione destinatario \"ITA\" non riconosciuta (codifica ISO \"character country code\" a 2 caratteri)")},
         {}, {{22, q("ITA")}}},
        {"nazione minuscola", [](TDDTSpedizDHL &d) { d.DestNazione = b("it"); }, {}, {}, {{22, q("it")}}},
        {"senza colli", [](TDDTSpedizDHL &d) { d.Colli.Clear(); }, {}, {kDoc + q(" - Nessun collo collegato")},
         {{1, q("")}, {27, q("")}, {28, q("")}, {29, q("")}, {30, q("")}, {15, q("Rossi")}}},
        {"collo senza dati",
         [](TDDTSpedizDHL &d) {
             // An empty parcel has no code, so the prefix has nothing after "collo" and shows two
             // spaces; five errors follow, one per missing value. The case before shows that a
             // document without parcels still gets one line, with empty parcel fields and only a
             // warning.
             d.Colli.Collo(0) = TColloSpediz{};
         },
         {kDoc + q(", collo  - Codice mancante"), kDoc + q(", collo  - Peso mancante"),
          kDoc + q(", collo  - Lunghezza mancante"), kDoc + q(", collo  - Altezza mancante"),
          kDoc + q(", collo  - Profondità mancante")},
         {}, {{27, q("")}, {28, q("")}, {29, q("")}, {30, q("")}}},
        {"dimensioni arrotondate",
         [](TDDTSpedizDHL &d) {
             // Sizes are written as whole numbers, with halves going to the even neighbour: 40.4
             // gives 40, 12.5 gives 12 and 13.5 gives 14. Each gets a warning that shows the value
             // with a comma.
             d.Colli.Collo(0).Lunghezza = 40.4;
             d.Colli.Collo(0).Altezza = 12.5;
             d.Colli.Collo(0).Profondita = 13.5;
         },
         {},
         {collo + q(" - Lunghezza 40,4 arrotondata a 40"), collo + q(" - Altezza 12,5 arrotondata a 12"),
          collo + q(" - Profondità 13,5 arrotondata a 14")},
         {{28, q("40")}, {29, q("12")}, {30, q("14")}}},
    };
    // The three-letter nation case shows that an unrecognised nation is an error yet is still
    // written, while lower-case "it" raises no finding.
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        TDDTSpedizDHL *d = pulito();
        c.cambia(*d);
        const QList<QStringList> righe = scrivi({d});
        EXPECT_EQ(errori, c.errori);
        EXPECT_EQ(avvisi, c.avvisi);
        ASSERT_EQ(righe.size(), 1);
        for (const auto &[n, valore] : c.campi)
            EXPECT_EQ(righe[0].value(n - 1), valore) << "campo " << n;
    }
}

// "|" and line breaks would shift or split DHL's line (which is why the lines are not read back
// here): blocking, naming the field, for the sender's values too.
TEST_F(FileDHLTest, SeparatorsInsideValuesAreBlocking)
{
    // The sender's name from the parameters is checked in the same way as a document's texts.
    parametri->SettaValore(q(parametri::DHL_NOME_MITTENTE), q("Bella|vista"));
    TDDTSpedizDHL *d = pulito();
    d->DestNome = b("Rossi | Figli");
    // A CR LF pair here, and a bare LF on the next line, are both refused.
    d->Descrizione = b("Abiti\r\nda uomo");
    d->DestIndirizzo = b("Via Po\n1");
    d->Colli.Collo(0).Codice = b("C|1");
    QStringList errori, avvisi;
    {
        TFileSpedizDHL file(nullptr, a.dataModule.get());
        file.Parametri = parametri;
        file.Errori = &errori;
        file.Avvisi = &avvisi;
        file.ApriFile(cartella.file(q("dhl.csv")));
        // The errors come in the order sender name, description, consignee name, address, parcel
        // code, and the parcel's prefix quotes its raw code with the "|" in it.
        file.ScriviDocumento(*d);
    }
    EXPECT_EQ(errori, (QStringList{kDoc + q(" - Nome mittente: carattere \"|\" o a capo non ammesso"),
                                   kDoc + q(" - Descrizione: carattere \"|\" o a capo non ammesso"),
                                   kDoc + q(" - Nome destinatario: carattere \"|\" o a capo non ammesso"),
                                   kDoc + q(" - Indirizzo destinatario: carattere \"|\" o a capo non ammesso"),
                                   kDoc + q(", collo C|1 - Codice collo: carattere \"|\" o a capo non ammesso")}));
    // Blocking errors come with no warnings beside them.
    EXPECT_TRUE(avvisi.isEmpty());
}

// A value is searched eight bytes at a time and then byte by byte: a separator is found in any
// place of a 17-byte value, and the bytes next to the separators' values are not taken for them.
TEST_F(FileDHLTest, ASeparatorIsFoundInAnyPlaceOfAValue)
{
    // Ten bytes, none of them "|", CR or LF, cycled to fill a 17-byte value that must raise no
    // error.
    const QByteArray vicini("\x7B\x7D\xFC\x09\x0B\x0C\x0E\x8D\x8A\xFF", 10);
    QByteArray senza;
    // 17 bytes are two blocks of eight plus one more byte, so positions 0 to 16 cover both blocks
    // and the single-byte tail.
    for (int k = 0; k < 17; ++k)
        senza += vicini[k % vicini.size()];
    const QStringList errore{kDoc + q(" - Contatto destinatario: carattere \"|\" o a capo non ammesso")};
    // Writes a fresh clean document with the given contact and returns only its errors; the file
    // is reopened on each call.
    const auto errori = [&](const QByteArray &contatto) {
        TDDTSpedizDHL *d = pulito();
        d->DestContatto = contatto;
        QStringList trovati;
        TFileSpedizDHL file(nullptr, a.dataModule.get());
        file.Parametri = parametri;
        file.Errori = &trovati;
        file.ApriFile(cartella.file(q("dhl.csv")));
        file.ScriviDocumento(*d);
        return trovati;
    };
    EXPECT_EQ(errori(senza), QStringList{});
    // 17 positions times 3 separators make 51 writes, and each must give exactly the one contact
    // error.
    for (int k = 0; k < 17; ++k) {
        for (const char separatore : {'|', '\r', '\n'}) {
            SCOPED_TRACE(testing::Message() << k << ' ' << int(separatore));
            QByteArray contatto = senza;
            contatto[k] = separatore;
            EXPECT_EQ(errori(contatto), errore);
        }
    }
}

TEST_F(FileDHLTest, ParcelsLinesAddressAndCashOnDeliveryOfTheNextDocument)
{
    // A document with cash on delivery and three parcels, followed by one with neither, shows that
    // parcels multiply the lines and that nothing carries over to the next document.
    TDDTSpedizDHL *tre = pulito();
    tre->Contrassegno = true;
    tre->ValoreContrassegno = 50;
    tre->ValutaContrassegno = b("EUR");
    tre->ModoIncassoContrassegno = b("C");
    tre->DestIndirizzo = QByteArray(30, 'a') + QByteArray(30, 'b') + QByteArray(15, 'c');  // 75 characters
    // Two more parcels, each with weight 1 and sides of 10, so this document writes three lines;
    // the weight prints as "1.0".
    for (const char *codice : {"C2", "C3"}) {
        TColloSpediz &c = tre->Colli.AggiungiCollo();
        c.Codice = b(codice);
        c.Peso = 1;
        c.Lunghezza = c.Altezza = c.Profondita = 10;
    }
    TDDTSpedizDHL *dopo = pulito();
    dopo->NDocumento = b("16");
    // 95 characters: the three 30-character address fields take 90, and the rest is dropped
    // without a warning, since the lists stay empty.
    dopo->DestIndirizzo = QByteArray(95, 'x');

    const QList<QStringList> righe = scrivi({tre, dopo});
    ASSERT_EQ(righe.size(), 4);
    EXPECT_TRUE(errori.isEmpty()) << errori.join(u'\n').toStdString();
    EXPECT_TRUE(avvisi.isEmpty()) << avvisi.join(u'\n').toStdString();
    QStringList codici;
    for (int i = 0; i < 3; ++i) {
        codici << righe[i][0];
        // The document fields are the same on every line of the document.
        EXPECT_EQ(righe[i].mid(1, 25), righe[0].mid(1, 25));
        EXPECT_EQ(righe[i].mid(30), righe[0].mid(30));
    }
    EXPECT_EQ(codici, (QStringList{"C1", "C2", "C3"}));
    EXPECT_EQ(righe[1][26], q("1.0"));
    // The 75-character address fills fields 17 to 19 in pieces of 30, 30 and 15.
    EXPECT_EQ(righe[0].mid(16, 3), (QStringList{QString(30, u'a'), QString(30, u'b'), QString(15, u'c')}));
    EXPECT_EQ(righe[0][32], q("50,00"));
    EXPECT_EQ(righe[0][38], q("Y"));

    // Nothing of the cash on delivery is left for the next document; its address loses the
    // characters after the 90th.
    EXPECT_EQ(righe[3][38], q("N"));
    EXPECT_EQ(righe[3][32], q(""));
    EXPECT_EQ(righe[3][41], q(""));
    EXPECT_EQ(righe[3][42], q(""));
    EXPECT_EQ(righe[3].mid(16, 3), (QStringList{QString(30, u'x'), QString(30, u'x'), QString(30, u'x')}));
}

TEST_F(FileDHLTest, AFileThatCannotBeCreatedIsRaised)
{
    TFileSpedizDHL file(nullptr, a.dataModule.get());
    file.Parametri = parametri;
    try {
        // The folder "manca" does not exist, so the file cannot be created and ApriFile raises
        // ESpediz; only the start of its message is checked.
        file.ApriFile(cartella.file(q("manca/dhl.csv")));
        ADD_FAILURE() << "no error";
    } catch (const ESpediz &e) {
        EXPECT_TRUE(e.Messaggio().startsWith(q("Impossibile creare il file \""))) << e.Messaggio().toStdString();
    }
}

} // namespace
