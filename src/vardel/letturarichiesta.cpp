/*
 * Reads a search request by plain substring search for opening and closing tags, with no XML
 * parser. The <KVTForm> body is found first, and every other tag is looked up inside it or inside
 * a nested block. Missing tags give empty strings or zero. Only the table, at least one search
 * field and at least one returned column are required, and they are checked after everything has
 * been read.
 */
#include "vardel/letturarichiesta.h"

namespace vardel {

namespace {

// The text between <nome> and </nome> inside [da, a); empty when the tag is missing. `dopo`
// receives the position after the closing tag.
std::optional<QString> contenuto(const QString &testo, const QString &nome, qsizetype da, qsizetype a,
                                 qsizetype *dopo = nullptr)
{
    const QString apertura = QLatin1Char('<') + nome + QLatin1Char('>');
    const QString chiusura = QStringLiteral("</") + nome + QLatin1Char('>');
    // Example: testo "<A>x</A>" with a = 8 gives inizio 0, valore 3 and fine 4; 4 + 4 does not
    // pass 8, so the value is "x" and dopo becomes 8.
    const qsizetype inizio = testo.indexOf(apertura, da);
    // The opening must start before a and the closing must end within it, so a tag that crosses
    // the block's end counts as missing.
    if (inizio < 0 || inizio >= a)
        return std::nullopt;
    const qsizetype valore = inizio + apertura.size();
    // The first closing tag after the opening ends the value, so a value holding the same tag
    // again is cut there.
    const qsizetype fine = testo.indexOf(chiusura, valore);
    if (fine < 0 || fine + chiusura.size() > a)
        return std::nullopt;
    if (dopo)
        *dopo = fine + chiusura.size();
    return testo.mid(valore, fine - valore);
}

// Every occurrence of <nome>...</nome> inside a block, in order.
QStringList tutti(const QString &blocco, const QString &nome)
{
    QStringList valori;
    qsizetype da = 0;
    // Each found tag moves da past its closing tag, so the loop advances and stops at the first
    // tag that no longer fits.
    while (const auto v = contenuto(blocco, nome, da, blocco.size(), &da))
        valori << *v;
    return valori;
}

} // namespace

ricerca::TRichiesta LeggiRichiesta(const QString &testo)
{
    const auto modulo = contenuto(testo, QStringLiteral("KVTForm"), 0, testo.size());
    if (!modulo)
        throw ERichiestaNonValida(QStringLiteral("Richiesta di ricerca non valida: manca <KVTForm>"));
    const QString &t = *modulo;
    const auto testoTag = [&](const QString &nome) { return contenuto(t, nome, 0, t.size()).value_or(QString()); };

    ricerca::TRichiesta r;
    r.tabella = testoTag(QStringLiteral("NomeTabella")).trimmed();
    // toInt gives 0 for a missing or non-numeric value.
    r.codiceProgetto = testoTag(QStringLiteral("CodiceProgetto")).toInt();
    r.situazioneForm = testoTag(QStringLiteral("SituazioneForm")).toInt();
    r.situazioneGriglia = testoTag(QStringLiteral("SituazioneKVTGrid")).toInt();
    // A CampoRic without <Nome> is skipped. The label, kept untrimmed, defaults to the trimmed
    // name: <CampoRic><Nome> CODICE </Nome></CampoRic> gives name and label CODICE.
    for (const QString &campo : tutti(testoTag(QStringLiteral("CampiRic")), QStringLiteral("CampoRic"))) {
        const auto nome = contenuto(campo, QStringLiteral("Nome"), 0, campo.size());
        if (!nome)
            continue;
        const auto etichetta = contenuto(campo, QStringLiteral("Etichetta"), 0, campo.size());
        r.campiRicerca.append({nome->trimmed(), etichetta.value_or(nome->trimmed())});
    }
    r.focusIniziale = testoTag(QStringLiteral("FocusIniziale")).trimmed();
    for (const QString &campo : tutti(testoTag(QStringLiteral("CampiRitorno")), QStringLiteral("CampoRitorno")))
        r.campiRitorno << campo.trimmed();
    const QString posiziona = testoTag(QStringLiteral("PosizionaCampo"));
    // Only the first <Campo> in the block is read. Its value is not trimmed, because posiziona
    // compares it exactly with the cell text.
    if (const auto campo = contenuto(posiziona, QStringLiteral("Campo"), 0, posiziona.size())) {
        r.posizionaCampo = contenuto(*campo, QStringLiteral("NomeCampo"), 0, campo->size()).value_or(QString()).trimmed();
        r.posizionaValore = contenuto(*campo, QStringLiteral("ValoreCampo"), 0, campo->size()).value_or(QString());
    }
    const QString filtro = testoTag(QStringLiteral("Filtro"));
    r.filtroCampo = contenuto(filtro, QStringLiteral("CampoFiltro"), 0, filtro.size()).value_or(QString()).trimmed();
    // The filter value is kept as written; the form converts it to the column's type when binding.
    r.filtroValore = contenuto(filtro, QStringLiteral("ValoreContenuto"), 0, filtro.size()).value_or(QString());
    r.titolo = testoTag(QStringLiteral("Titolo")).trimmed();

    if (r.tabella.isEmpty())
        throw ERichiestaNonValida(QStringLiteral("Richiesta di ricerca non valida: manca la tabella"));
    if (r.campiRicerca.isEmpty())
        throw ERichiestaNonValida(QStringLiteral("Richiesta di ricerca non valida: nessun campo di ricerca"));
    if (r.campiRitorno.isEmpty())
        throw ERichiestaNonValida(QStringLiteral("Richiesta di ricerca non valida: nessun campo da restituire"));
    return r;
}

} // namespace vardel
