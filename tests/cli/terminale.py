#!/usr/bin/env python3
# Runs a program on a pseudo-terminal, as a user at a terminal would: waits for each text the
# program writes and types the answer given for it. Prints one JSON object: the exit status (128 +
# signal when killed), everything the terminal showed and whether the terminal echoes at the end.
#   terminale.py '[["Password per", "\u0003"], ...]' PROGRAM ARG...
import json
import os
import pty
import select
import sys
import termios
import time

passi = json.loads(sys.argv[1])
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[2], sys.argv[2:])

visto = b""
def leggi(scadenza):
    global visto
    while time.time() < scadenza:
        pronti, _, _ = select.select([fd], [], [], 0.1)
        if not pronti:
            continue
        try:
            dati = os.read(fd, 4096)
        except OSError:
            return False
        if not dati:
            return False
        visto += dati
        return True
    return False

inizio = 0
for atteso, risposta in passi:
    scadenza = time.time() + 60
    while atteso.encode() not in visto[inizio:] and time.time() < scadenza:
        if not leggi(scadenza) and atteso.encode() not in visto[inizio:]:
            if time.time() >= scadenza:
                break
    inizio = visto.find(atteso.encode(), inizio) + len(atteso.encode())
    time.sleep(0.3)
    for parte in risposta.split("\u0000"):  # NUL between two keystrokes sent a moment apart
        os.write(fd, parte.encode())
        time.sleep(0.3)

scadenza = time.time() + 60
esito = None
while time.time() < scadenza:
    leggi(time.time() + 0.2)
    finito, stato = os.waitpid(pid, os.WNOHANG)
    if finito:
        esito = os.waitstatus_to_exitcode(stato)
        break
while leggi(time.time() + 0.2):
    pass
eco = bool(termios.tcgetattr(fd)[3] & termios.ECHO)
if esito is None:
    os.kill(pid, 9)
    esito = -1
print(json.dumps({"esito": esito if esito >= 0 else 128 - esito, "terminale": visto.decode("utf-8", "replace"),
                  "eco": eco}))
