/*
 * Splits a raw message into headers and body, finds the multipart boundary in its Content-Type
 * header and walks the parts between boundary lines. It keeps each part whose Content-Disposition
 * names a filename, with its base64 body decoded. allegati drives the work, dividi cuts headers
 * from body both for the message and for each part, and intestazione reads one header out of such
 * a block.
 */
#pragma once
// The attachments of a message as the SMTP test server received it: file name and decoded
// bytes, in the order of the message. Enough MIME for what the module sends (one multipart
// level, base64 attachments).
#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <utility>

namespace testsupport {

inline QByteArray intestazione(const QByteArray &intestazioni, const QByteArray &nome)
{
    // Lines are split on LF only, and trimming drops the CR. The name is matched without regard to
    // case, so "content-type:" also matches. The first matching line wins, and when none matches
    // the result is an empty array.
    for (const QByteArray &riga : intestazioni.split('\n'))
        if (riga.trimmed().toLower().startsWith(nome.toLower() + ':'))
            return riga.trimmed().mid(nome.size() + 1).trimmed();
    return {};
}

inline std::pair<QByteArray, QByteArray> dividi(const QByteArray &testo)
{
    const qsizetype fine = testo.indexOf("\r\n\r\n");
    if (fine < 0)
        return {testo, {}};
    QByteArray intestazioni = testo.left(fine);
    // Folded header lines are joined, so a boundary= continued on the next line is still found.
    intestazioni.replace("\r\n ", " ").replace("\r\n\t", " ");
    return {intestazioni, testo.mid(fine + 4)};
}

inline QList<std::pair<QString, QByteArray>> allegati(const QByteArray &grezzo)
{
    const auto [intestazioni, corpo] = dividi(grezzo);
    static const QRegularExpression confine(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const auto m = confine.match(QString::fromLatin1(intestazione(intestazioni, "Content-Type")));
    QList<std::pair<QString, QByteArray>> risultato;
    if (!m.hasMatch())
        return risultato;
    const QByteArray delimitatore = "\r\n--" + m.captured(1).toLatin1();
    // The leading CRLF lets a delimiter at the very start of the body match. For example, boundary
    // b gives the delimiter "\r\n--b".
    QByteArray resto = "\r\n" + corpo;
    qsizetype da = resto.indexOf(delimitatore);
    while (da >= 0) {
        const qsizetype inizio = resto.indexOf("\r\n", da + 2) + 2;
        // A delimiter followed by "--" closes the multipart, so the loop stops there.
        if (resto.mid(da + delimitatore.size(), 2) == "--")
            break;
        const qsizetype prossimo = resto.indexOf(delimitatore, inizio);
        if (prossimo < 0)
            break;
        const auto [testaParte, corpoParte] = dividi(resto.mid(inizio, prossimo - inizio));
        static const QRegularExpression nomeFile(QStringLiteral("filename=\"([^\"]*)\""));
        const auto n = nomeFile.match(QString::fromUtf8(intestazione(testaParte, "Content-Disposition")));
        // Parts with no filename, such as the text body, are skipped.
        if (n.hasMatch())
            risultato.append({n.captured(1), QByteArray::fromBase64(corpoParte)});
        da = prossimo;
    }
    return risultato;
}

} // namespace testsupport
