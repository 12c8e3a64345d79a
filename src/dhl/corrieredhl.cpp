/*
 * Fills DHL's descriptor with its status names, its log type and its carrier parameter.
 */
#include "dhl/corrieredhl.h"

#include "session/parametrimodulo.h"

const TValoriStatus ValoriStatusDHL{"INVIATO_A_DHL", "RESPINTO_DA_DHL", "ACCETTATO_DA_DHL", "ETICHETTATO_DHL", "DHL",
                                    registro::TTipo::InvioDHL, parametri::DHL_TRASPORTATORE};
