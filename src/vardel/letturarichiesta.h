#pragma once
// Reading of a search request: the run of tags that ricerca::TRichiesta::Testo() writes, read
// back into the same structure. Values are not escaped, so a value ends at its closing tag.
#include "session/ricercarecord.h"

#include "base/errore.h"

namespace vardel {

class ERichiestaNonValida : public EErrore {
public:
    using EErrore::EErrore;
};

// Raises ERichiestaNonValida when the request has no <KVTForm>, no table, no search field or
// no returned column.
ricerca::TRichiesta LeggiRichiesta(const QString &testo);

} // namespace vardel
