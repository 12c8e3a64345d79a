#pragma once
// The Firebird client (fbclient) is loaded when the module first needs a database, not linked:
// the module's library and spediz start on a computer without it, and the first database step
// says that the client is missing and where it was looked for. The module uses three of the
// client's entry points; everything else goes through the master interface.
#include <ibase.h>

namespace Firebird {
class IMaster;
}

namespace db {

struct TClienteFirebird {
    Firebird::IMaster *(*fb_get_master_interface)();
    decltype(&::isc_sqlcode) isc_sqlcode;
    decltype(&::fb_sqlstate) fb_sqlstate;
};

// The client, loaded and its entry points resolved at the first call: the file SPEDIZ_FBCLIENT
// names when it is set; otherwise the client in the program's folder, then the one the system
// finds by its name. Before the load, FIREBIRD is pointed at the module's engine folder ("firebird"
// beside the program, else the build's) unless it is set already. Throws db::Error with the
// Italian message when the client cannot be loaded; a later call tries again.
const TClienteFirebird &ClienteFirebird();

} // namespace db
