#pragma once
// DHL as the shipping core knows it: its descriptor.
#include "spedizioni/sessioneddt.h"

extern const TValoriStatus ValoriStatusDHL;  // "INVIATO_A_DHL", "RESPINTO_DA_DHL", ...
