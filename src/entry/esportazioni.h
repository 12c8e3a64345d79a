#pragma once
// The six functions the suite's host program calls by name. Each opens one window of the module,
// modeless, and returns 0 at once, whether or not a window opened.
#include <cstdint>

#if defined(_WIN32)
#define SPEDIZ_ESPORTA extern "C" __declspec(dllexport)
#define SPEDIZ_CONVENZIONE __stdcall
#else
#define SPEDIZ_ESPORTA extern "C" __attribute__((visibility("default")))
#define SPEDIZ_CONVENZIONE
#endif

// p: the host's user number (UTENTI.CODICE); a: the host's record of the opened function
// (VESKOLOGFUNZ.IDFINESTRA), where the window handle is written.
SPEDIZ_ESPORTA std::int32_t SPEDIZ_CONVENZIONE ShowSpedizDDTSpeedFormX(std::intptr_t p, std::int32_t a);
SPEDIZ_ESPORTA std::int32_t SPEDIZ_CONVENZIONE ShowSpedizDDTDHLFormX(std::intptr_t p, std::int32_t a);
SPEDIZ_ESPORTA std::int32_t SPEDIZ_CONVENZIONE ShowSpedizDDTImportFormX(std::intptr_t p, std::int32_t a);
SPEDIZ_ESPORTA std::int32_t SPEDIZ_CONVENZIONE ShowExpDatiCarSpeedFormX(std::intptr_t p, std::int32_t a);
SPEDIZ_ESPORTA std::int32_t SPEDIZ_CONVENZIONE ShowIniSpedizFormX(std::intptr_t p, std::int32_t a);
SPEDIZ_ESPORTA std::int32_t SPEDIZ_CONVENZIONE ShowIniDHLFormX(std::intptr_t p, std::int32_t a);
