#pragma once
// A small warehouse for the receipt tests on an empty company: classifications whose keys make
// serials easy to read, a document type for supplier receipts, two suppliers and two articles.
//
//   level 1  AB (1) "ABCDE"       XY (2) "XYZWV"
//   level 2  CD (10, under 1) "FGHIJ"     EF (11, under 2) "KLMNO"
//   level 3  GGGG (100, under 10) "Giacca"   GGGG (101, under 11) "Cappotto"
//   level 4  IIII (1000, under 100) "Blu"    IIII (1001, under 101) "Nero"
#include "support/ambiente.h"
#include "support/testo.h"

namespace testsupport {

inline QStringList IstruzioniMagazzino()
{
    static const char *const righe[] = {
        "INSERT INTO CLASSIFICAZIONE1 (CODICE, DESCRIZIONE, DESCRIZIONE1, DESCRIZIONE2) VALUES (1, 'AB', 'ABCDE', 'Donna')",
        "INSERT INTO CLASSIFICAZIONE1 (CODICE, DESCRIZIONE, DESCRIZIONE1, DESCRIZIONE2) VALUES (2, 'XY', 'XYZWV', 'Uomo')",
        "INSERT INTO CLASSIFICAZIONE2 (CODICE, DESCRIZIONE, DESCRIZIONE1, DESCRIZIONE2, CODICECOLLEGAMENTO) "
        "VALUES (10, 'CD', 'FGHIJ', 'Inverno', 1)",
        "INSERT INTO CLASSIFICAZIONE2 (CODICE, DESCRIZIONE, DESCRIZIONE1, DESCRIZIONE2, CODICECOLLEGAMENTO) "
        "VALUES (11, 'EF', 'KLMNO', 'Estate', 2)",
        "INSERT INTO CLASSIFICAZIONE3 (CODICE, DESCRIZIONE, DESCRIZIONE1, DESCRIZIONE2, CODICECOLLEGAMENTO) "
        "VALUES (100, 'GGGG', 'Giacca', 'Giacca lana', 10)",
        "INSERT INTO CLASSIFICAZIONE3 (CODICE, DESCRIZIONE, DESCRIZIONE1, DESCRIZIONE2, CODICECOLLEGAMENTO) "
        "VALUES (101, 'GGGG', 'Cappotto', 'Cappotto cashmere', 11)",
        "INSERT INTO CLASSIFICAZIONE4 (CODICE, DESCRIZIONE, DESCRIZIONE1, DESCRIZIONE2, CODICECOLLEGAMENTO) "
        "VALUES (1000, 'IIII', 'Blu', 'blu notte', 100)",
        "INSERT INTO CLASSIFICAZIONE4 (CODICE, DESCRIZIONE, DESCRIZIONE1, DESCRIZIONE2, CODICECOLLEGAMENTO) "
        "VALUES (1001, 'IIII', 'Nero', 'nero', 101)",
        "INSERT INTO LINEE (NOME, TIPO) VALUES ('CAR', 'DCAR')",
        "INSERT INTO TIPIDOC (TIPODOCUMENTO, LINEA, COLLEGATOACLIOFOR) VALUES ('CARL', 'CAR', 'F')",
        "INSERT INTO TIPIDOC (TIPODOCUMENTO, LINEA, COLLEGATOACLIOFOR) VALUES ('RESC', 'CAR', 'C')",
        "INSERT INTO TIPIDOC (TIPODOCUMENTO, LINEA, COLLEGATOACLIOFOR) VALUES ('NULLO', 'CAR', NULL)",
        "INSERT INTO FORNITO (CODICE, RAGSOC) VALUES ('F01', 'Lanificio di prova')",
        "INSERT INTO FORNITO (CODICE, RAGSOC) VALUES ('F02', 'Tessitura di prova')",
        // An article with a price, one without, and a blocked one.
        "INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, DESCRIZIONE1, UDM, CODIVA, PREZZOACQUISTONETTO, STATUS) "
        "VALUES (1, 'ABCDEFGHIJKL', 'S01', 'L''ARTICOLO', 'PZ', 22, 12.5, 0)",
        "INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, DESCRIZIONE1, UDM, CODIVA, PREZZOACQUISTONETTO, STATUS) "
        "VALUES (2, 'ABCDEFGHIJKL', 'S02', 'Omaggio', 'PZ', 22, 0, 0)",
        "INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, DESCRIZIONE1, UDM, CODIVA, PREZZOACQUISTONETTO, STATUS) "
        "VALUES (3, 'BLOCCATO0001', 'S01', 'Fuori produzione', 'PZ', 22, 5, 1)",
        "SET GENERATOR IDANAMAGCOUNTER TO 100",
    };
    QStringList istruzioni;
    for (const char *sql : righe)
        istruzioni << QString::fromUtf8(sql);
    return istruzioni;
}

inline void PreparaMagazzino(AmbienteSpediz &a)
{
    for (const QString &sql : IstruzioniMagazzino())
        a.esegui(sql);
    a.parametro(QStringLiteral("ModelloPersonalizzazioni"), QStringLiteral("VEMA2012"));
    a.sessione->RileggiParametri();
}

} // namespace testsupport
