#include "scambioddt/setspediz.h"

#include <QDir>
#include <QFileInfo>

QString TSetSpediz::File(TRuoloFileSet ruolo) const
{
    switch (ruolo) {
    case TRuoloFileSet::Testate:
        return FileTestate;
    case TRuoloFileSet::Righe:
        return FileRighe;
    case TRuoloFileSet::DatiSpediz:
        return FileDatiSpediz;
    case TRuoloFileSet::Clienti:
        return FileClienti;
    case TRuoloFileSet::AnaMag:
        return FileAnaMag;
    }
    return QString();
}

void TSetSpediz::SetFile(TRuoloFileSet ruolo, const QString &percorso)
{
    switch (ruolo) {
    case TRuoloFileSet::Testate:
        FileTestate = percorso;
        break;
    case TRuoloFileSet::Righe:
        FileRighe = percorso;
        break;
    case TRuoloFileSet::DatiSpediz:
        FileDatiSpediz = percorso;
        break;
    case TRuoloFileSet::Clienti:
        FileClienti = percorso;
        break;
    case TRuoloFileSet::AnaMag:
        FileAnaMag = percorso;
        break;
    }
}

std::array<QString, 5> TSetSpediz::Files() const
{
    return {FileTestate, FileRighe, FileDatiSpediz, FileClienti, FileAnaMag};
}

TSetSpediz TSetSpediz::DaTimbro(const QString &cartella, const QString &timbro)
{
    TSetSpediz set;
    for (TRuoloFileSet ruolo : RuoliFileSet) {
        const QString nome = NomeFileSet(ruolo, timbro);
        set.SetFile(ruolo, cartella.isEmpty() ? nome : QDir(cartella).filePath(nome));
    }
    return set;
}

TSetSpediz TSetSpediz::DaFileTestate(const QString &percorsoTestate)
{
    const QFileInfo info(percorsoTestate);
    const QString timbro = TimbroDaNomeTestate(info.fileName());
    if (timbro.isEmpty())
        return {};
    const bool nudo = info.fileName() == percorsoTestate;
    return DaTimbro(nudo ? QString() : info.path(), timbro);
}

QString PrefissoFileSet(TRuoloFileSet ruolo)
{
    switch (ruolo) {
    case TRuoloFileSet::Testate:
        return QStringLiteral("SPEDIZ_DDT_TEST_");
    case TRuoloFileSet::Righe:
        return QStringLiteral("SPEDIZ_DDT_RIGH_");
    case TRuoloFileSet::DatiSpediz:
        return QStringLiteral("SPEDIZ_DDT_DATISPEDIZ_");
    case TRuoloFileSet::Clienti:
        return QStringLiteral("SPEDIZ_DDT_CLIENTI_");
    case TRuoloFileSet::AnaMag:
        return QStringLiteral("SPEDIZ_DDT_ANAMAG_");
    }
    return QString();
}

QString NomeFileSet(TRuoloFileSet ruolo, const QString &timbro)
{
    return PrefissoFileSet(ruolo) + timbro + QStringLiteral(".csv");
}

QString TimbroDaNomeTestate(const QString &nome)
{
    const QString file = QFileInfo(nome).fileName();
    const QString prefisso = PrefissoFileSet(TRuoloFileSet::Testate);
    const QString estensione = QStringLiteral(".csv");
    if (!file.startsWith(prefisso) || !file.endsWith(estensione)
        || file.size() <= prefisso.size() + estensione.size())
        return QString();
    return file.mid(prefisso.size(), file.size() - prefisso.size() - estensione.size());
}

QString SqlFileSet(TRuoloFileSet ruolo)
{
    // Every query starts from the session's documents, each once whatever rows the session holds
    // (index on SESSIONE), and reaches the documents
    // through their keys, so its cost follows the size of the send, not of the company.
    // The code tables joined by description may hold a description more than once: the row
    // with the lowest CODICE is taken, so that each document and each line stays one row.
    switch (ruolo) {
    case TRuoloFileSet::Testate:
        // The ten columns of the code tables come from CodiciTestate, each code read once.
        return QStringLiteral(
            "SELECT\n"
            "  DDT.*\n"
            "FROM\n"
            "  (SELECT DISTINCT IDDDT FROM SPEDIZDDT_SESSIONE WHERE SESSIONE=:SESSIONE) S\n"
            "  INNER JOIN DDT ON DDT.ID=S.IDDDT\n"
            "ORDER BY\n"
            "  DDT.ID");
    case TRuoloFileSet::Righe:
        return QStringLiteral(
            "SELECT\n"
            "  R.*\n"
            "FROM\n"
            "  (SELECT DISTINCT IDDDT FROM SPEDIZDDT_SESSIONE WHERE SESSIONE=:SESSIONE) S\n"
            "  INNER JOIN RIGHEDDT R ON R.CODICEDOCUMENTO=S.IDDDT\n"
                        "ORDER BY\n"
            "  R.CODICEDOCUMENTO");
    case TRuoloFileSet::DatiSpediz:
        return QStringLiteral(
            "SELECT\n"
            "  D.*\n"
            "FROM\n"
            "  (SELECT DISTINCT IDDDT FROM SPEDIZDDT_SESSIONE WHERE SESSIONE=:SESSIONE) S\n"
            "  INNER JOIN DATI_SPEDIZ D ON D.ID_DOC=S.IDDDT\n"
                        "ORDER BY\n"
            "  D.ID_DOC");
    case TRuoloFileSet::Clienti:
        // The union of the codes keeps each customer once, whichever role it has in the send.
        return QStringLiteral(
            "SELECT\n"
            "  C.*\n"
            "FROM\n"
            "  (SELECT DDT.CODICECLIENTE AS CODICE\n"
            "   FROM (SELECT DISTINCT IDDDT FROM SPEDIZDDT_SESSIONE WHERE SESSIONE=:SESSIONE) S INNER JOIN DDT ON DDT.ID=S.IDDDT\n"
            "   UNION\n"
            "   SELECT DDT.CODICEINTESTATARIOFATT\n"
            "   FROM (SELECT DISTINCT IDDDT FROM SPEDIZDDT_SESSIONE WHERE SESSIONE=:SESSIONE) S INNER JOIN DDT ON DDT.ID=S.IDDDT) K\n"
            "  INNER JOIN CLIENTI C ON C.CODICE=K.CODICE");
    case TRuoloFileSet::AnaMag:
        // The article of each line (its ID), the lines of a document in their order; the row of
        // each article comes from SqlArticoloFileSet, read once however many lines name it.
        return QStringLiteral(
            "SELECT\n"
            "  A.ID\n"
            "FROM\n"
            "  (SELECT DISTINCT IDDDT FROM SPEDIZDDT_SESSIONE WHERE SESSIONE=:SESSIONE) S\n"
            "  INNER JOIN RIGHEDDT R ON R.CODICEDOCUMENTO=S.IDDDT\n"
            "  INNER JOIN ANAMAG A ON A.CODICE=R.CODICEARTICOLO\n"
            "    AND A.ESTENSIONE IS NOT DISTINCT FROM R.ESTENSIONECODICE\n"
            "ORDER BY\n"
            "  R.CODICEDOCUMENTO, R.NRIGA, A.ID");
    }
    return QString();
}

const std::array<TCodiceTestate, 5> &CodiciTestate()
{
    static const std::array<TCodiceTestate, 5> codici{{
        {"CODICEPAGAMENTO", "TAB_INTEGR_PAGAMENT_COD", "TAB_INTEGR_PAGAMENT_DESCR",
         "SELECT CODICE, DESCRIZIONE FROM PAGAMENT WHERE CODICE=:VALORE"},
        {"AGENTE", "TAB_INTEGR_AGENTE_COD", "TAB_INTEGR_AGENTE_DESCR",
         "SELECT CODICE, DESCRIZIONE FROM AGENTI WHERE CODICE=:VALORE"},
        {"CAUSALETRASPORTO", "TAB_INTEGR_CAUTRAS_COD", "TAB_INTEGR_CAUTRAS_DESCR",
         "SELECT CODICE, DESCRIZIONE FROM CAUTRAS WHERE CODICE=:VALORE"},
        // The document holds the description: a description held more than once gives the row
        // with the lowest CODICE.
        {"ASPETTOBENI", "TAB_INTEGR_ASPETTOBENI_COD", "TAB_INTEGR_ASPETTOBENI_DESCR",
         "SELECT FIRST 1 CODICE, DESCRIZIONE FROM ASPETTO WHERE DESCRIZIONE=:VALORE ORDER BY CODICE"},
        {"PORTO", "TAB_INTEGR_PORTO_COD", "TAB_INTEGR_PORTO_DESCR",
         "SELECT CODICE, DESCRIZIONE FROM PORTO WHERE CODICE=:VALORE"},
    }};
    return codici;
}

QString SqlArticoloFileSet()
{
    // The code tables joined by description may hold a description more than once: the row with
    // the lowest CODICE is taken, so that each article stays one row.
    return QStringLiteral(
        "SELECT\n"
        "  A.*,\n"
        "  C1.CODICE AS CLASS1_CODICE,\n"
        "  C1.DESCRIZIONE1 AS CLASS1_DESC1,\n"
        "  C2.CODICE AS CLASS2_CODICE,\n"
        "  C2.DESCRIZIONE1 AS CLASS2_DESC1,\n"
        "  C3.CODICE AS CLASS3_CODICE,\n"
        "  C3.DESCRIZIONE1 AS CLASS3_DESC1,\n"
        "  C4.CODICE AS CLASS4_CODICE,\n"
        "  C4.DESCRIZIONE1 AS CLASS4_DESC1,\n"
        "  T.CODICE AS TAGLIA_OP_CODICE,\n"
        "  T.NRIGA AS TAGLIA_OP_NRIGA,\n"
        "  T.DESCRIZIONE1 AS TAGLIA_OP_DESC1,\n"
        "  T.DESCRIZIONE2 AS TAGLIA_OP_DESC2\n"
        "FROM\n"
        "  ANAMAG A\n"
        "  LEFT JOIN CLASSIFICAZIONE1 C1 ON C1.CODICE=(\n"
        "    SELECT MIN(X.CODICE) FROM CLASSIFICAZIONE1 X WHERE X.DESCRIZIONE=A.CLASSIFICAZIONE1)\n"
        "  LEFT JOIN CLASSIFICAZIONE2 C2 ON C2.CODICE=(\n"
        "    SELECT MIN(X.CODICE) FROM CLASSIFICAZIONE2 X WHERE X.DESCRIZIONE=A.CLASSIFICAZIONE2)\n"
        "  LEFT JOIN CLASSIFICAZIONE3 C3 ON C3.CODICE=(\n"
        "    SELECT MIN(X.CODICE) FROM CLASSIFICAZIONE3 X WHERE X.DESCRIZIONE=A.CLASSIFICAZIONE3)\n"
        "  LEFT JOIN CLASSIFICAZIONE4 C4 ON C4.CODICE=(\n"
        "    SELECT MIN(X.CODICE) FROM CLASSIFICAZIONE4 X WHERE X.DESCRIZIONE=A.CLASSIFICAZIONE4)\n"
        "  LEFT JOIN TAGLIEOPERATIVE T ON T.CODICE=A.CLASSIFICAZIONE5 AND T.DESCRIZIONE2=A.ESTENSIONE\n"
        "WHERE\n"
        "  A.ID=:ID");
}

QString DidascaliaFileSet(TRuoloFileSet ruolo)
{
    switch (ruolo) {
    case TRuoloFileSet::Testate:
        return QStringLiteral("Testate (Step 1 di 5)");
    case TRuoloFileSet::Righe:
        return QStringLiteral("Righe (Step 2 di 5)");
    case TRuoloFileSet::DatiSpediz:
        return QStringLiteral("Dati Spediz. (Step 3 di 5)");
    case TRuoloFileSet::Clienti:
        return QStringLiteral("Clienti (Step 4 di 5)");
    case TRuoloFileSet::AnaMag:
        return QStringLiteral("Ana. Mag. (Step 5 di 5)");
    }
    return QString();
}
