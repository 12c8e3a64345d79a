#!/usr/bin/env python3
"""SMTP server for the tests, on 127.0.0.1.

Every message received is kept in --dir as <n>.eml (the raw bytes of the DATA, n counting from
1) and <n>.json ({"mail_from", "rcpt_tos", "auth_user"}). The .json file is written first and
each file appears by rename only when complete, so a reader that sees <n>.eml finds both whole.

With --user/--password the server offers AUTH LOGIN (and PLAIN) without TLS, answers wrong
credentials with 535 and refuses mail from a client that has not logged in. With --no-auth it
offers no AUTH at all and takes mail from anyone. --starttls CERT KEY also offers STARTTLS;
--implicit-tls CERT KEY speaks TLS from the first byte instead (SMTPS), with no STARTTLS.
--stall DATA leaves the end of a message unanswered (the message is not kept), --stall QUIT
leaves QUIT unanswered: a server that hangs. --echo-auth answers a refused login with the AUTH
exchange as the client sent it, in base64, as some servers quote it in their error reply.

Once listening, prints "PORT <n>" on stdout. Exits cleanly on SIGTERM, and by itself when the
process that started it goes away.
"""

import argparse
import base64
import asyncio
import json
import logging
import os
import signal
import ssl
import sys

from aiosmtpd.smtp import MISSING, SMTP, AuthResult, LoginPassword


class Store:
    """aiosmtpd handler writing each message to the folder."""

    def __init__(self, folder, offer_auth, stall_data=False):
        self.folder = folder
        self.offer_auth = offer_auth
        self.stall_data = stall_data
        self.count = 0

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        if not self.offer_auth:
            responses = [r for r in responses if not r[4:].upper().startswith("AUTH")]
        return responses

    async def handle_AUTH(self, server, session, envelope, args):
        if not self.offer_auth:
            return "502 5.5.1 AUTH not offered by this server"
        return MISSING  # the built-in mechanisms do the work

    async def handle_DATA(self, server, session, envelope):
        if self.stall_data:
            logging.info("end of DATA stalled: no reply")
            await asyncio.Event().wait()  # until the client goes away
        self.count += 1
        n = self.count
        login = session.login_data if session.authenticated else None
        if isinstance(login, bytes):
            login = login.decode("utf-8", "replace")
        meta = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": list(envelope.rcpt_tos),
            "auth_user": login,
        }
        self._write(f"{n}.json", json.dumps(meta).encode("utf-8"))
        self._write(f"{n}.eml", envelope.original_content)
        return "250 Message accepted for delivery"

    def _write(self, name, data):
        tmp = os.path.join(self.folder, "." + name + ".tmp")
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, os.path.join(self.folder, name))


class StallingQuit(SMTP):
    async def smtp_QUIT(self, arg):
        logging.info("QUIT stalled: no reply")
        await asyncio.Event().wait()  # until the client goes away


def main():
    parser = argparse.ArgumentParser(description="SMTP server for the tests")
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    parser.add_argument("--dir", required=True, help="folder receiving the messages")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--no-auth", action="store_true", help="offer no AUTH")
    parser.add_argument("--mechanism", help="offer this AUTH mechanism alone (LOGIN or PLAIN)")
    tls = parser.add_mutually_exclusive_group()
    tls.add_argument("--starttls", nargs=2, metavar=("CERTFILE", "KEYFILE"))
    tls.add_argument("--implicit-tls", nargs=2, metavar=("CERTFILE", "KEYFILE"))
    parser.add_argument("--stall", action="append", default=[], choices=("DATA", "QUIT"))
    parser.add_argument("--echo-auth", action="store_true",
                        help="quote the AUTH exchange in the reply refusing a login")
    args = parser.parse_args()
    if not args.no_auth and (args.user is None or args.password is None):
        parser.error("--user and --password are needed unless --no-auth is given")

    logging.basicConfig(level=logging.INFO, stream=sys.stderr,
                        format="[%(asctime)s] %(name)s %(message)s")
    os.makedirs(args.dir, exist_ok=True)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == args.user.encode("utf-8")
              and auth_data.password == args.password.encode("utf-8"))
        if ok or not args.echo_auth or not isinstance(auth_data, LoginPassword):
            return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)
        exchange = " ".join(base64.b64encode(part).decode("ascii")
                            for part in (auth_data.login, auth_data.password))
        return AuthResult(success=False, handled=False,
                          message="535 5.7.8 Authentication failed: %s %s" % (mechanism, exchange))

    def context(files):
        c = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        c.load_cert_chain(files[0], files[1])
        return c

    tls_context = context(args.starttls) if args.starttls else None
    socket_context = context(args.implicit_tls) if args.implicit_tls else None

    handler = Store(args.dir, offer_auth=not args.no_auth, stall_data="DATA" in args.stall)
    server_class = StallingQuit if "QUIT" in args.stall else SMTP

    def factory():
        return server_class(handler,
                    hostname="test-smtp",
                    decode_data=False,
                    authenticator=None if args.no_auth else authenticator,
                    auth_required=not args.no_auth,
                    auth_require_tls=False,
                    auth_exclude_mechanism=[m for m in ("LOGIN", "PLAIN") if args.mechanism and m != args.mechanism.upper()],
                    tls_context=tls_context,
                    require_starttls=False)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", args.port, ssl=socket_context))
    stop = loop.create_future()
    loop.add_signal_handler(signal.SIGTERM, lambda: stop.done() or stop.set_result(None))
    loop.add_signal_handler(signal.SIGINT, lambda: stop.done() or stop.set_result(None))

    # A test program that crashes cannot stop its server: leave when the parent is gone.
    parent = os.getppid()

    async def watch_parent():
        while not stop.done():
            if os.getppid() != parent:
                stop.set_result(None)
                break
            await asyncio.sleep(0.5)

    watcher = loop.create_task(watch_parent())
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    loop.run_until_complete(stop)
    watcher.cancel()
    server.close()
    loop.run_until_complete(server.wait_closed())
    loop.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
