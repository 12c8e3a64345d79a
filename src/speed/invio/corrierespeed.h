#pragma once
// SpeedLogistik as the shipping core knows it: its descriptor.
#include "spedizioni/sessioneddt.h"

extern const TValoriStatus ValoriStatusSpeed;  // "INVIATO", "RESPINTO", "ACCETTATO", "ETICHETTATO"
