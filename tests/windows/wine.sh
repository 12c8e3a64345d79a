#!/usr/bin/env bash
# The module built for Windows, tried under Wine from the installation folder scripts/windows lays
# out (no Firebird client in it: the company adds that from the Firebird kit).
#
#   wine.sh prepara     SORGENTI PACCHETTO WINE64   builds and lays out the folder, prepares Wine
#   wine.sh esportazioni SORGENTI PACCHETTO WINE64  the DLL's export table and its DLLs
#   wine.sh aiuto        SORGENTI PACCHETTO WINE64  spediz.exe --help
#   wine.sh senzaclient SORGENTI PACCHETTO WINE64  spediz.exe parametri without the client
#   wine.sh host         SORGENTI PACCHETTO WINE64  a host stand-in loads the DLL and calls it
#
# Exit status 77 (skipped) when the Windows libraries are not in scripts/windows' cache.
set -uo pipefail
prova="$1" sorgenti="$2" pacchetto="$3" wine="$4"
export WINEPREFIX="$pacchetto.wine" WINEDEBUG=-all
fallita() { echo "FALLITA: $*"; exit 1; }

if [ "$prova" = prepara ]; then
  rm -rf "$pacchetto"
  "$sorgenti/scripts/windows" --se-in-cache --pacchetto "$pacchetto"
  esito=$?
  [ "$esito" -eq 0 ] || exit "$esito"
  # One Wine folder for the tests, made before they run side by side.
  [ -d "$WINEPREFIX" ] || "$wine" wineboot -i >/dev/null 2>&1
  "$(dirname "$wine")/wineserver" -w 2>/dev/null || true
  exit 0
fi
[ -f "$pacchetto/Spediz.dll" ] || { echo "nessuna cartella di installazione per Windows (scripts/windows)"; exit 77; }

# A copy of the installation folder, as a host program's folder of this test alone.
cartella="$(mktemp -d)"
trap 'rm -rf "$cartella"' EXIT
cp -a "$pacchetto/." "$cartella/"
mkdir -p "$cartella/user"
: > "$cartella/user/user.fdb"  # the host's user database: spediz checks it is there before opening it
export SPEDIZ_CARTELLA_HOST="Z:$cartella"
# What the folder depends on is in it, whatever Wine's PATH holds.
export WINEPATH=""
# A Windows program writes its texts to a pipe in the system's ANSI code page (1252 here).
ansi() { iconv -f CP1252 -t UTF-8; }

case "$prova" in
  esportazioni)
    tabella="$(x86_64-w64-mingw32-objdump -p "$cartella/Spediz.dll")"
    # The six functions, by name, undecorated: on x64 Windows there is one calling convention,
    # __stdcall included, and the host finds them by these names.
    nomi="$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$tabella" | sed -n 's/^.*\] //p' | sort | tr '\n' ' ')"
    attesi="ShowExpDatiCarSpeedFormX ShowIniDHLFormX ShowIniSpedizFormX ShowSpedizDDTDHLFormX ShowSpedizDDTImportFormX ShowSpedizDDTSpeedFormX "
    [ "$nomi" = "$attesi" ] || fallita "esportate: $nomi"
    # Every DLL the module and the folder's own DLLs import is in the folder or one of Windows'.
    sistema="$WINEPREFIX/drive_c/windows/system32"
    for dll in "$cartella"/*.dll "$cartella"/*.exe "$cartella"/*/*.dll; do
      for importata in $(x86_64-w64-mingw32-objdump -p "$dll" | sed -n 's/^\s*DLL Name: //p'); do
        [ -f "$cartella/$importata" ] || [ -f "$sistema/${importata,,}" ] || [ -f "$sistema/$importata" ] \
          || fallita "$(basename "$dll") importa $importata, che non e' nella cartella"
      done
    done
    # The Firebird client is loaded at run time, never imported.
    grep -qi 'DLL Name: fbclient' <<<"$tabella" && fallita "Spediz.dll importa fbclient.dll"
    for f in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll translations/qtbase_it.qm \
             libcurl-4.dll libsodium-23.dll firebird/firebird.conf spediz.exe; do
      [ -f "$cartella/$f" ] || fallita "$f manca nella cartella"
    done
    [ -z "$(ls "$cartella" | grep -i -e fbclient -e '^icu' -e engine12)" ] || fallita "file del kit di Firebird nella cartella"
    exit 0
    ;;
  aiuto)
    uscita="$("$wine" "$cartella/spediz.exe" --help 2>&1 | ansi)"
    esito=$?
    [ "$esito" -eq 0 ] || fallita "spediz.exe --help: esito $esito: $uscita"
    grep -q '^uso: spediz COMANDO' <<<"$uscita" || fallita "$uscita"
    grep -q 'Seleziona i DDT del trasportatore' <<<"$uscita" || fallita "$uscita"
    exit 0
    ;;
  senzaclient)
    errori="$("$wine" "$cartella/spediz.exe" parametri --utente 1 2>&1 >/dev/null | tr -d '\r' | ansi)"
    esito=$?
    echo "$errori"
    cartella_win="Z:${cartella//\//\\}"
    atteso="Errore: Client Firebird non trovato: fbclient.dll è stato cercato nella cartella del programma ($cartella_win), nella cartella di sistema di Windows, nella cartella di Windows e nelle cartelle di PATH."
    [[ "$(head -1 <<<"$errori")" == "$atteso"* ]] || fallita "atteso: $atteso"
    [ "$(tail -1 <<<"$errori")" = "Errore: Errore inizializzazione database utenti" ] || fallita "ultima riga"
    [ "$esito" -eq 1 ] || fallita "esito $esito, non 1"
    exit 0
    ;;
  host)
    cp "$sorgenti/build-windows/src/spediz-host.exe" "$cartella/"
    # The module's message boxes are answered by the stand-in (--screenshot), which prints them.
    errori="$(xvfb-run -a -s "-screen 0 1280x800x24" "$wine" "$cartella/spediz-host.exe" ShowIniSpedizFormX 1 77 \
              --screenshot "$cartella/finestra.png" 2>&1 | tr -d '\r' | ansi)"
    esito=$?
    echo "$errori"
    grep -q '^spediz-host: message: Client Firebird non trovato: fbclient.dll è stato cercato nella cartella del programma' <<<"$errori" \
      || fallita "il messaggio del modulo"
    grep -q '^spediz-host: message: Errore inizializzazione database utenti' <<<"$errori" || fallita "il secondo messaggio"
    # The function returned to the host: no window, and the stand-in ends on its own.
    [ "$(grep '^spediz-host:' <<<"$errori" | tail -1)" = "spediz-host: no window opened" ] || fallita "il ritorno al host"
    [ "$esito" -eq 1 ] || fallita "esito $esito"
    exit 0
    ;;
  *) echo "wine.sh: prova sconosciuta $prova"; exit 2 ;;
esac
