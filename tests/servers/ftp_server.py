#!/usr/bin/env python3
"""FTP server for the tests, on 127.0.0.1.

Serves one folder to one account, with active and passive data connections. Besides a plain
server it can behave like the less polite servers the module meets in the field:

  --empty-list-550   a NLST/LIST that finds no file is answered "550 No files found"
  --refuse CMD       the command CMD (STOR, RNTO, MKD, ...) is answered
                     "550 CMD refused by test server"; CMD@N refuses only the N-th and later
                     ones, counted over every connection since the refusals last changed, to
                     break a sequence half-way
  --stall CMD        the command CMD is never answered (a server that hangs)
  --drop-reply CMD   the command CMD is carried out but its reply never sent (a reply lost on
                     the way back); "CMD:TEXT" only when its argument holds TEXT
  --list-extra NAME  the name NAME (which may hold "/") is added to every NLST answer, as by a
                     server that lists more than it was asked
  --data-fault F     a file transfer (RETR, STOR) breaks after its first byte: "drop" closes the
                     data connection and answers "426 Connection closed by test server;
                     transfer aborted.", "stall" moves no more byte and never answers

A JSON file given with --control is re-read before every command; its key "hold" lists commands
that wait, unanswered, until the test takes them off the list (60 s at most); its keys "refuse", "stall"
and "drop_reply" (lists of commands), "empty_list_550" (bool) and "data_fault" (text) replace the
options above while the file exists, so a test can change the behaviour between two steps
without a restart.

With --tls CERT KEY the server speaks FTP over TLS: "AUTH TLS" is required before the login and
"PROT P" before any data connection (explicit TLS); with --implicit-tls as well, TLS starts with
the first byte and no AUTH is needed (implicit FTPS). Every fault above works over TLS too.

Names travel as the bytes they have on disk (not necessarily UTF-8), both ways.

NLST and LIST accept a mask with * or ? ("*.csv", "SPEDIZ_DDT_TEST*.csv"): the names of the
folder that match it are listed.

Once listening, prints "PORT <n>" on stdout. Exits cleanly on SIGTERM, and by itself when the
process that started it goes away.
"""

import argparse
import fnmatch
import json
import logging
import os
import posixpath
import signal
import sys
import time


def _terminate(_signum, _frame):
    raise SystemExit(0)


# First of all, so that a SIGTERM at any moment ends the process in order.
signal.signal(signal.SIGTERM, _terminate)

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

NO_FILES_FOUND = "550 No files found"
DROPPED = "426 Connection closed by test server; transfer aborted."


class FaultyDTPMixin:
    """A data connection that breaks after the first byte of a file when its control
    connection says so (data_fault "drop" or "stall")."""

    _stalled = False

    def _fault(self):
        if self.cmd not in ("RETR", "STOR"):
            return None
        return self.cmd_channel._data_fault

    def _break(self, fault):
        if fault == "drop":
            self._resp = (DROPPED, logging.info)
            self.close()
        else:
            self._stalled = True
            if self._idler is not None:
                self._idler.cancel()
            self.modify_ioloop_events(0)

    def send(self, data):
        fault = self._fault()
        if not fault:
            return super().send(data)
        sent = super().send(data[:1])
        self._break(fault)
        return sent

    def handle_read(self):
        fault = self._fault()
        if not fault:
            return super().handle_read()
        chunk = self.recv(1)
        if chunk:
            self.file_obj.write(chunk)
            self._break(fault)

    # DTPHandler binds the event to its own handle_read: without this the fault never happens.
    handle_read_event = handle_read

    def readable(self):
        return not self._stalled and super().readable()

    def writable(self):
        return not self._stalled and super().writable()


class FaultyDTPHandler(FaultyDTPMixin, DTPHandler):
    pass


class FaultyTlsDTPHandler(FaultyDTPMixin, TLS_DTPHandler):
    def readable(self):
        # A client may start TLS on the data connection before it names the transfer: that
        # is the handshake, not a connection closed early.
        if self._ssl_requested and self._ssl_accepting:
            return True
        return super().readable()

    def handle_read_event(self):
        # The TLS layer's own event, with the bytes of an established session read by ours.
        if self._ssl_requested and not self._ssl_accepting and not self._ssl_closing:
            with self._handle_ssl_want_rw():
                self._ssl_want_read = False
                self.handle_read()
        else:
            TLS_DTPHandler.handle_read_event(self)


def has_mask(text):
    return "*" in text or "?" in text


class TestFtpMixin:
    # Set on the class by main().
    default_refuse = frozenset()
    default_stall = frozenset()
    default_drop_reply = frozenset()
    default_empty_list_550 = False
    default_data_fault = None
    list_extra = ()
    unicode_errors = "surrogateescape"  # bytes that are not UTF-8 pass unchanged
    control_file = None
    dtp_handler = FaultyDTPHandler
    use_sendfile = False  # the data faults need the bytes to go through send()
    _empty_list_550 = False
    _data_fault = None
    _list_arg = None
    _mute = False
    commands_seen = {}  # command -> how many times it came since the refusals last changed
    counted_for = None

    def _behaviour(self):
        refuse = self.default_refuse
        stall = self.default_stall
        drop_reply = self.default_drop_reply
        empty_list_550 = self.default_empty_list_550
        data_fault = self.default_data_fault
        if self.control_file:
            try:
                with open(self.control_file, "r", encoding="utf-8") as f:
                    control = json.load(f)
            except (OSError, ValueError):
                control = {}
            if "refuse" in control:
                refuse = frozenset(str(c).upper() for c in control["refuse"])
            if "stall" in control:
                stall = frozenset(str(c).upper() for c in control["stall"])
            if "drop_reply" in control:
                drop_reply = frozenset(str(c) for c in control["drop_reply"])
            if "empty_list_550" in control:
                empty_list_550 = bool(control["empty_list_550"])
            if "data_fault" in control:
                data_fault = control["data_fault"] or None
        return refuse, stall, drop_reply, empty_list_550, data_fault

    def _held(self, cmd):
        """Whether the control file holds the command back for now."""
        if not self.control_file:
            return False
        try:
            with open(self.control_file, "r", encoding="utf-8") as f:
                control = json.load(f)
        except (OSError, ValueError):
            return False
        return cmd.upper() in (str(c).upper() for c in control.get("hold", []))

    @staticmethod
    def _dropped(cmd, arg, drop_reply):
        for entry in drop_reply:
            name, _, text = entry.partition(":")
            if name.upper() == cmd.upper() and text in (arg or ""):
                return True
        return False

    def respond(self, resp, logfun=logging.debug):
        if self._mute:
            self.log("-> %s (reply dropped)" % resp)
            return
        return super().respond(resp, logfun)

    @classmethod
    def _refused(cls, cmd, refuse):
        if refuse != cls.counted_for:
            cls.counted_for = refuse
            cls.commands_seen = {}
        cmd = cmd.upper()
        seen = cls.commands_seen[cmd] = cls.commands_seen.get(cmd, 0) + 1
        for entry in refuse:
            name, _, start = entry.partition("@")
            if name == cmd and (not start or seen >= int(start)):
                return True
        return False

    def pre_process_command(self, line, cmd, arg):
        if cmd.upper() in ("USER", "PASS"):
            # Whether a credential reached the server, never its text.
            self.log("<- %s received" % cmd.upper())
        if self._held(cmd):
            self.log("<- %s (held)" % line)
            limit = time.monotonic() + 60
            while self._held(cmd) and time.monotonic() < limit:
                time.sleep(0.02)
        refuse, stall, drop_reply, self._empty_list_550, self._data_fault = self._behaviour()
        if cmd.upper() in stall:
            self.log("<- %s (stalled: no reply)" % line)
            return
        if self._refused(cmd, refuse):
            self.logline("<- %s" % (line if cmd.upper() != "PASS" else "PASS ******"))
            if cmd.upper() == "RNTO":
                self._rnfr = None
            msg = "%s refused by test server" % cmd.upper()
            self.respond("550 " + msg)
            self.log_cmd(cmd, arg, 550, msg)
            return
        # The raw argument is needed to tell a mask from a path and to echo its folder part.
        self._list_arg = arg if cmd.upper() in ("NLST", "LIST") else None
        if self._dropped(cmd, arg, drop_reply):
            self.log("<- %s (its reply will be dropped)" % line)
            self._mute = True
            try:
                return super().pre_process_command(line, cmd, arg)
            finally:
                self._mute = False
        return super().pre_process_command(line, cmd, arg)

    def _own_listing(self, path):
        """(folder, names, prefix) when the listing is made here rather than by pyftpdlib:
        for a mask, and for every folder while empty lists are answered with 550 or extra
        names are added."""
        arg = self._list_arg or ""
        if has_mask(posixpath.basename(arg)):
            folder, mask = os.path.split(path)
            names = self.run_as_current_user(self.fs.listdir, folder)
            names = [n for n in names if fnmatch.fnmatchcase(n, mask)]
            return folder, sorted(names), posixpath.dirname(arg)
        if (self._empty_list_550 or self.list_extra) and self.fs.isdir(path):
            return path, sorted(self.run_as_current_user(self.fs.listdir, path)), ""
        return None

    def _list(self, path, cmd, inherited):
        try:
            own = self._own_listing(path)
        except OSError as err:
            self.respond("550 %s." % (err.strerror or err))
            return None
        if own is None:
            return inherited(path)
        folder, names, prefix = own
        if not names and self._empty_list_550:
            self.respond(NO_FILES_FOUND)
            return None
        if cmd == "NLST":
            text = "".join(posixpath.join(prefix, n) + "\r\n" for n in names)
            text += "".join(n + "\r\n" for n in self.list_extra)
            data = text.encode("utf8", self.unicode_errors)
        else:
            data = b"".join(self.fs.format_list(folder, names))
        self.push_dtp_data(data, cmd=cmd)
        return path

    def ftp_NLST(self, path):
        return self._list(path, "NLST", super().ftp_NLST)

    def ftp_LIST(self, path):
        return self._list(path, "LIST", super().ftp_LIST)


class TestFtpHandler(TestFtpMixin, FTPHandler):
    pass


class TestTlsFtpHandler(TestFtpMixin, TLS_FTPHandler):
    dtp_handler = FaultyTlsDTPHandler
    tls_control_required = True
    tls_data_required = True
    implicit = False

    def handle(self):
        if self.implicit:
            # TLS from the first byte; the protection of the data follows as with AUTH.
            self.secure_connection(self.ssl_context)
            self._pbsz = True
        super().handle()


def main():
    parser = argparse.ArgumentParser(description="FTP server for the tests")
    parser.add_argument("--root", required=True, help="served folder")
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    parser.add_argument("--empty-list-550", action="store_true")
    parser.add_argument("--refuse", action="append", default=[], metavar="CMD")
    parser.add_argument("--stall", action="append", default=[], metavar="CMD")
    parser.add_argument("--drop-reply", action="append", default=[], metavar="CMD")
    parser.add_argument("--data-fault", choices=("drop", "stall"))
    parser.add_argument("--list-extra", action="append", default=[], metavar="NAME")
    parser.add_argument("--control", help="JSON file re-read before every command")
    parser.add_argument("--passive-ports", help="range of passive ports, e.g. 60000-60100")
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"), help="FTP over TLS")
    parser.add_argument("--implicit-tls", action="store_true", help="with --tls: TLS from the first byte")
    args = parser.parse_args()

    logging.basicConfig(level=logging.INFO, stream=sys.stderr,
                        format="[%(asctime)s] %(message)s")

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, os.path.abspath(args.root), perm="elradfmwMT")

    handler = TestFtpHandler
    if args.tls:
        handler = TestTlsFtpHandler
        handler.certfile, handler.keyfile = args.tls
        handler.implicit = args.implicit_tls
    handler.authorizer = authorizer
    handler.banner = "Test FTP server ready."
    handler.auth_failed_timeout = 0  # answer a wrong password at once, not after 3 s
    handler.default_refuse = frozenset(c.upper() for c in args.refuse)
    handler.default_stall = frozenset(c.upper() for c in args.stall)
    handler.default_drop_reply = frozenset(args.drop_reply)
    handler.default_data_fault = args.data_fault
    handler.list_extra = tuple(args.list_extra)
    handler.default_empty_list_550 = args.empty_list_550
    handler.control_file = args.control
    if args.passive_ports:
        first, last = (int(p) for p in args.passive_ports.split("-", 1))
        handler.passive_ports = range(first, last + 1)

    server = FTPServer(("127.0.0.1", args.port), handler)

    # A test program that crashes cannot stop its server: leave when the parent is gone.
    parent = os.getppid()

    def watch_parent():
        if os.getppid() != parent:
            raise SystemExit(0)

    server.ioloop.call_every(0.5, watch_parent)

    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(timeout=0.5)
    return 0


if __name__ == "__main__":
    sys.exit(main())
