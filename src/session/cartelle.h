#pragma once
// The folders the engines make on the way (the storage folder's year and month, the DHL
// folders), with the one message of a folder that cannot be made.
#include <QString>

// Makes the folder and those above it that are missing. Raises ESpediz
// "Fallita creazione directory "<folder>"", the folder with the system's separators.
void CreaCartella(const QString &cartella);
