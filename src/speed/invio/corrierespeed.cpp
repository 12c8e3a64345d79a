/*
 * Defines the SpeedLogistik descriptor: its status texts, registro type and carrier setting.
 */
#include "speed/invio/corrierespeed.h"

#include "session/parametrimodulo.h"

const TValoriStatus ValoriStatusSpeed{"INVIATO",   "RESPINTO",  "ACCETTATO", "ETICHETTATO", "SPEED",
                                      registro::TTipo::InvioSpeed, parametri::SPEDIZ_TRASPORTATORE};
