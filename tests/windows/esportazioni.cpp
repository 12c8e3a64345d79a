// The exported functions' declarations as the Windows compiler reads them (export and calling
// convention of the Windows branch).
#include "entry/esportazioni.h"
