#pragma once
// Conversions of the coded columns used by the DHL engine; exact and case-sensitive. The codes
// are ASCII: from the bytes of the databases' code page a conversion gives what it gives from
// their characters.
#include <QByteArrayView>
#include <QString>

int ProdottoDHLDaTesto(const QString &testo);
int ProdottoDHLDaTesto(QByteArrayView testo);
QString TestoProdottoDHL(int prodotto);
int MotivoEsportazioneDaTesto(const QString &testo);
int MotivoEsportazioneDaTesto(QByteArrayView testo);
QString TestoMotivoEsportazione(int motivo);
int CliForDaTesto(const QString &testo);
int CliForDaTesto(QByteArrayView testo);
QString TestoFormatoNazione(int tipo);
QString TestoIndiceZeroTre(int valore);
