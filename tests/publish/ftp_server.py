"""A loopback FTP server for the publishing tests, run with /usr/bin/python3 (Debian's
python3-pyftpdlib).

It serves --root to one account, logs every command line it receives to --log (one line each,
as received), prints "PORT <n>" once it listens on 127.0.0.1 and runs until it is terminated.

Bytes are stored and sent exactly as they travel, in ASCII mode too, so that the tests can
compare files byte for byte (unless --ascii-line-ends or --ascii-store-crlf is given); the fault
options make the handler misbehave the way real servers do, and --digest adds the digest
commands that some servers offer (HASH, XSHA256, XSHA1, XMD5).
"""

import argparse
import hashlib
import logging
import os
import socket
import stat
import struct
import sys
import threading
import time

from pyftpdlib import filesystems, handlers
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer, ThreadedFTPServer


def parse_args():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--user", default="blogger")
    parser.add_argument("--password", default="s3cret-pw")
    parser.add_argument("--refuse-stor", default="", help="answer STOR of this name with 550")
    parser.add_argument("--drop-on-stor", default="",
                        help="close the connection once data of this STOR has arrived")
    parser.add_argument("--drop-prefix", action="append", default=[], metavar="PREFIX",
                        help="close the connection once data of every STOR of a name that "
                             "starts with PREFIX has arrived; repeatable")
    parser.add_argument("--drop-count", type=int, default=0,
                        help="with --drop-on-stor: only the first this many times")
    parser.add_argument("--silent-from", default="",
                        help="from this command on, read commands but never answer")
    parser.add_argument("--refuse-epsv", action="store_true", help="answer EPSV with 500")
    parser.add_argument("--refuse", action="append", default=[], metavar="CMD",
                        help="answer every CMD (for example MKD, STOR, DELE) with 550; repeatable")
    parser.add_argument("--nlst-extra", action="append", default=[], metavar="NAME",
                        help="add NAME to every name listing (NLST), as a broken or hostile "
                             "server would; repeatable")
    parser.add_argument("--break-retr", action="append", default=[], metavar="NAME",
                        help="send half of NAME on RETR, then fail the transfer; repeatable")
    parser.add_argument("--ascii-line-ends", action="store_true",
                        help="convert line ends in ASCII mode as pyftpdlib does by default: "
                             "store this system's (LF on Linux), send CR LF")
    parser.add_argument("--ascii-store-crlf", action="store_true",
                        help="in ASCII mode store CR LF for every LF that follows no CR, as a "
                             "server on a system with CR LF line ends does")
    parser.add_argument("--digest", action="append", default=[],
                        choices=["hash", "xsha256", "xsha1", "xmd5"],
                        help="offer digests of files in FEAT and answer them: HASH (SHA-256, "
                             "SHA-1 and MD5, with SHA-1 chosen until OPTS HASH picks another), "
                             "XSHA256, XSHA1 or XMD5; repeatable")
    parser.add_argument("--masquerade", default="", help="the address that PASV replies name")
    parser.add_argument("--login-folder", default="", metavar="PATH",
                        help="start each login in this folder below the root, as servers do that "
                             "show the whole file system and log in to the user's home")
    parser.add_argument("--listen", default="127.0.0.1",
                        help="the address to listen on, such as ::1 for IPv6")
    parser.add_argument("--idle-timeout", type=float, default=0,
                        help="close an idle control connection after this many seconds with "
                             "421, as real servers do")
    parser.add_argument("--stall-stor", action="append", default=[], metavar="NAME",
                        help="stop reading the data of a STOR of NAME; repeatable")
    parser.add_argument("--stall-retr", action="append", default=[], metavar="NAME",
                        help="answer RETR of NAME with 150, then send nothing; repeatable")
    parser.add_argument("--undersize", action="append", default=[], metavar="NAME",
                        help="answer SIZE of NAME with half its size; repeatable")
    parser.add_argument("--drop-once", action="append", default=[], metavar="NAME",
                        help="like --drop-on-stor, for the first STOR of NAME only; repeatable")
    parser.add_argument("--busy-abort", action="store_true",
                        help="answer ABOR with \"150 still busy\" every 0.2 s (100 times at most)")
    parser.add_argument("--endless-listing", action="store_true",
                        help="answer every listing with lines without end (64 MiB at most)")
    parser.add_argument("--oversize", action="append", default=[], metavar="NAME",
                        help="answer SIZE of NAME with twice its size; repeatable")
    parser.add_argument("--list-style", choices=["unix9", "unix8", "unix7", "dos", "unreadable"],
                        default="",
                        help="offer no MLSD and write LIST lines in this form: Unix with 9, 8 "
                             "or 7 columns (no group; no owner and group, as BusyBox), DOS/IIS, "
                             "or a form that no client knows")
    parser.add_argument("--busy", type=int, default=0, metavar="N",
                        help="greet the first N connections with '421 Too many connections' "
                             "and close them, as a server limited to one connection per address")
    parser.add_argument("--refuse-rename-over", action="store_true",
                        help="answer RNTO onto an existing name with 553")
    parser.add_argument("--slow-stor", action="append", default=[], metavar="NAME",
                        help="read the data of a STOR of NAME slowly (about 1 MB/s); repeatable")
    parser.add_argument("--reset-at", nargs=2, action="append", default=[], metavar=("N", "CMD"),
                        help="reset the Nth connection (the first is 1) when it sends CMD, "
                             "FEAT right after the login for example; repeatable")
    parser.add_argument("--silent-at", nargs=2, action="append", default=[],
                        metavar=("N", "CMD"),
                        help="from CMD on, read the commands of the Nth connection but never "
                             "answer them; repeatable")
    parser.add_argument("--no-banner", type=int, action="append", default=[], metavar="N",
                        help="accept the Nth connection and never say a word on it; repeatable")
    parser.add_argument("--max-connections", type=int, default=0, metavar="N",
                        help="take at most N connections from one address; more are answered "
                             "with 421")
    parser.add_argument("--late-transfer-reply", type=float, default=0, metavar="SECONDS",
                        help="answer an upload this long after its data connection closed")
    parser.add_argument("--fail-after-data", action="append", default=[], metavar="NAME",
                        help="answer the upload of NAME with 451 once all its data came")
    parser.add_argument("--lose-paired", action="store_true",
                        help="ignore every command after the first of the same read")
    parser.add_argument("--reply-delay", type=float, default=0,
                        help="wait this many seconds before every reply, as a distant server; "
                             "each connection then runs in a thread of its own, so that the wait "
                             "delays that connection alone")
    parser.add_argument("--tls-cert", default="", metavar="PEM",
                        help="speak explicit TLS (AUTH TLS) with the certificate and key in PEM "
                             "and insist on it for the login and every data connection "
                             "(needs python3-openssl)")
    parser.add_argument("--data-cert", default="", metavar="PEM",
                        help="with --tls-cert: protect data connections with a TLS context of "
                             "their own, with the certificate and key in PEM, so that no session "
                             "of the control connection can be resumed on them")
    parser.add_argument("--raw-greeting", choices=["endless", "trickle", "silent", "preliminary"], default="",
                        help="no FTP at all: greet every client with a multi-line reply that "
                             "never ends, as fast as possible (endless) or one line every "
                             "0.3 s (trickle), or never say a word (silent)")
    parser.add_argument("--greeting", default="", metavar="TEXT",
                        help="greet with TEXT as it is, code(s) included; lines are separated "
                             "by CR LF within TEXT, which may hold any character (ESC, a bare "
                             "CR, bidirectional overrides)")
    parser.add_argument("--reply", nargs=2, action="append", default=[], metavar=("CMD", "TEXT"),
                        help="carry out CMD as usual, but send TEXT as it is in place of the "
                             "first reply to it; {arg} in TEXT stands for the command's "
                             "argument (a password the server repeats), and TEXT need not "
                             "start with a code; repeatable")
    return parser.parse_args()


ARGS = parse_args()
if ARGS.tls_cert:
    # Only defined by pyftpdlib when the OpenSSL module is there.
    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
REFUSED = {command.upper() for command in ARGS.refuse}
# The names whose first STOR has been cut off already (--drop-once), over all sessions.
DROPPED_ONCE = set()
# How many more connections are turned away with 421 (--busy).
BUSY_LEFT = [ARGS.busy]
# How many connections the server has accepted, for the faults of one connection (--reset-at,
# --silent-at, --no-banner); threads count them under the lock (--reply-delay).
ACCEPTED = [0]
ACCEPTED_LOCK = threading.Lock()
RESET_AT = {(int(number), command.upper()) for number, command in ARGS.reset_at}
SILENT_AT = {(int(number), command.upper()) for number, command in ARGS.silent_at}
# The replies that --greeting and --reply put in place of the server's own, by command; the
# greeting is filed under "".
REPLACED = {command.upper(): text for command, text in ARGS.reply}
if ARGS.greeting:
    REPLACED[""] = ARGS.greeting


class ListingFS(filesystems.AbstractedFS):
    """Writes LIST lines in the form of --list-style."""

    def format_list(self, basedir, listing, ignore_err=True):
        for name in listing:
            try:
                st = self.lstat(os.path.join(basedir, name))
            except OSError:
                if ignore_err:
                    continue
                raise
            directory = stat.S_ISDIR(st.st_mode)
            mode = ("d" if directory else "-") + "rw-r--r--"
            when = time.strftime("%b %d %H:%M", time.gmtime(st.st_mtime))
            if ARGS.list_style == "unix9":
                line = "%s    1 blogger  users %8d %s %s" % (mode, st.st_size, when, name)
            elif ARGS.list_style == "unix8":
                line = "%s    1 blogger %8d %s %s" % (mode, st.st_size, when, name)
            elif ARGS.list_style == "unix7":
                line = "%s    1 %9d %s %s" % (mode, st.st_size, when, name)
            elif ARGS.list_style == "dos":
                stamp = time.strftime("%m-%d-%y  %I:%M%p", time.gmtime(st.st_mtime))
                size = "<DIR>" if directory else str(st.st_size)
                line = "%s %14s %s" % (stamp, size, name)
            else:
                line = "%s|%d|%s" % (name, st.st_size, "dir" if directory else "file")
            yield (line + "\r\n").encode("utf-8")


class RawProducer(handlers.FileProducer):
    """Sends files unchanged, also in ASCII mode (unless --ascii-line-ends)."""

    def __init__(self, file, type):
        super().__init__(file, type if ARGS.ascii_line_ends else "i")


handlers.FileProducer = RawProducer


class EndlessListing:
    """A listing that goes on and on: 64 MiB of names, far more than any client should take."""

    def __init__(self):
        self.sent = 0
        self.chunk = b"".join(b"-rw-r--r--    1 blogger  users      400 Dec 16 12:12 file%06d.htm\r\n"
                              % n for n in range(1000))

    def more(self):
        if self.sent >= 64 * 1024 * 1024:
            return b""
        self.sent += len(self.chunk)
        return self.chunk


class HalfProducer(RawProducer):
    """Produces the first half of the file, then fails the data connection."""

    def __init__(self, file, type):
        super().__init__(file, type)
        self.limit = max(os.fstat(file.fileno()).st_size // 2, 1)
        self.sent = 0

    def more(self):
        if self.sent >= self.limit:
            raise OSError("transfer broken on purpose")
        chunk = self.file.read(min(self.buffer_size, self.limit - self.sent))
        self.sent += len(chunk)
        return chunk


class ReadEventToHandleRead(DTPHandler):
    """DTPHandler binds its read events to its own handle_read; with TLS the TLS layer's read
    event (handshake, shutdown) comes first and must end in RawDTP's handle_read."""

    def handle_read_event(self):
        self.handle_read()


DTP_BASES = (TLS_DTPHandler, ReadEventToHandleRead) if ARGS.tls_cert else (DTPHandler,)


def cut(sock):
    """Shuts both directions of a plain or a TLS socket at once, without any TLS goodbye."""
    try:
        getattr(sock, "sock_shutdown", sock.shutdown)(socket.SHUT_RDWR)
    except (OSError, TypeError):
        pass


class RawDTP(*DTP_BASES):
    """Stores received bytes unchanged, also in ASCII mode (unless --ascii-line-ends or
    --ascii-store-crlf); can drop the whole connection."""

    def enable_receiving(self, type, cmd):
        super().enable_receiving(type if ARGS.ascii_line_ends else "i", cmd)
        if ARGS.ascii_store_crlf and type == "a":
            self._last_was_cr = False
            self._data_wrapper = self._crlf_data_wrapper

    def _crlf_data_wrapper(self, chunk):
        """Makes every LF that follows no CR a CR LF, also where a CR ends the last chunk."""
        out = bytearray()
        for byte in chunk:
            if byte == 0x0A and not self._last_was_cr:
                out.append(0x0D)
            out.append(byte)
            self._last_was_cr = byte == 0x0D
        return bytes(out)

    def handle_read(self):
        if getattr(self.cmd_channel, "stall_receiving", False):
            # A stalled upload: the data stays in the client's socket until it gives up. The
            # pause keeps the loop from spinning on the readable socket.
            time.sleep(0.05)
            return
        if getattr(self.cmd_channel, "slow_receiving", False):
            time.sleep(0.05)
        super().handle_read()
        if getattr(self.cmd_channel, "drop_pending", False) and self.get_transmitted_bytes() > 0:
            self.cmd_channel.drop_pending = False
            # Cut both connections at once, before the server could report on the transfer.
            for channel in (self.cmd_channel, self):
                cut(channel.socket)
            self.cmd_channel.close()

    if not ARGS.tls_cert:
        handle_read_event = handle_read  # the base class binds its own handle_read here
    else:
        data_context = None

        def secure_connection(self, ssl_context):
            if ARGS.data_cert:
                if RawDTP.data_context is None:
                    from OpenSSL import SSL
                    RawDTP.data_context = SSL.Context(SSL.SSLv23_METHOD)
                    RawDTP.data_context.use_certificate_chain_file(ARGS.data_cert)
                    RawDTP.data_context.use_privatekey_file(ARGS.data_cert)
                ssl_context = RawDTP.data_context
            super().secure_connection(ssl_context)

        def handle_error(self):
            # pyftpdlib's TLS layer closes a failed data connection without a reply; answer 426
            # as the plain handler does, and cut the connection without a TLS goodbye.
            self._error = True
            DTPHandler.handle_error(self)


class Handler(TLS_FTPHandler if ARGS.tls_cert else FTPHandler):
    dtp_handler = RawDTP
    silent = False
    drop_pending = False
    # sendfile() would bypass the producer that breaks a download.
    use_sendfile = FTPHandler.use_sendfile and not ARGS.break_retr

    idle_timer = None
    drops = 0
    # Which connection this is, the first accepted being 1.
    number = 0

    def note(self, text):
        """Writes a line of the server's own (in parentheses) to the log."""
        with open(ARGS.log, "a", encoding="utf-8") as log:
            log.write("(%s)\n" % text)

    # The command whose first reply --reply replaces, and its argument; "" for the greeting.
    replacing = None
    replacing_arg = ""

    # Commands taken from the socket's current read; --lose-paired drops all but the first, as
    # servers do that read one command per packet.
    taken_this_read = 0

    def handle_read(self):
        self.taken_this_read = 0
        super().handle_read()

    def found_terminator(self):
        self.taken_this_read += 1
        if ARGS.lose_paired and self.taken_this_read > 1:
            self.note("lost: " + b"".join(self._in_buffer).decode("utf-8", "replace").strip())
            self._in_buffer = []
            self._in_buffer_len = 0
            return
        super().found_terminator()

    def pre_process_command(self, line, cmd, arg):
        with open(ARGS.log, "a", encoding="utf-8") as log:
            log.write(line + "\n")
        if cmd in REPLACED:
            self.replacing, self.replacing_arg = cmd, arg or ""
        if (self.number, cmd) in RESET_AT:
            self.note("reset")
            # An RST instead of an orderly end: the client sees "connection reset".
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.close()
            return
        if (self.number, cmd) in SILENT_AT and not self.silent:
            self.note("silent")
            self.silent = True
        if ARGS.idle_timeout:
            # The time-out counts from the last command, whatever the session's state.
            if self.idle_timer is not None and not self.idle_timer.cancelled:
                self.idle_timer.cancel()
            self.idle_timer = self.ioloop.call_later(ARGS.idle_timeout, self.handle_timeout)
        if ARGS.silent_from and cmd == ARGS.silent_from.upper():
            self.silent = True
        if self.silent:
            return
        if cmd in REFUSED:
            self.respond("550 %s refused by the test server." % cmd)
            return
        super().pre_process_command(line, cmd, arg)

    def push_dtp_data(self, data, isproducer=False, file=None, cmd=None):
        if cmd == "RETR" and file is not None and os.path.basename(file.name) in ARGS.stall_retr:
            self.respond("150 File status okay. About to open data connection.")
            return None
        if cmd in ("LIST", "NLST", "MLSD") and ARGS.endless_listing:
            return super().push_dtp_data(EndlessListing(), True, None, cmd)
        if cmd == "NLST" and ARGS.nlst_extra:
            data = bytes(data) + "".join(n + "\r\n" for n in ARGS.nlst_extra).encode("utf-8")
        if cmd == "RETR" and file is not None and os.path.basename(file.name) in ARGS.break_retr:
            data = HalfProducer(file, self._current_type)
        return super().push_dtp_data(data, isproducer, file, cmd)

    def ftp_STOR(self, file, mode="w"):
        name = os.path.basename(file)
        if ARGS.refuse_stor and name == ARGS.refuse_stor:
            self.respond("550 %s: disk quota exceeded." % name)
            return None
        if ARGS.drop_on_stor and name == ARGS.drop_on_stor:
            if not ARGS.drop_count or Handler.drops < ARGS.drop_count:
                Handler.drops += 1
                self.drop_pending = True
        if any(name.startswith(prefix) for prefix in ARGS.drop_prefix):
            self.drop_pending = True
        if name in ARGS.drop_once and name not in DROPPED_ONCE:
            DROPPED_ONCE.add(name)
            self.drop_pending = True
        self.stored_name = name
        self.stall_receiving = name in ARGS.stall_stor
        self.slow_receiving = name in ARGS.slow_stor
        return super().ftp_STOR(file, mode)

    stored_name = None

    def respond(self, resp, logfun=None):
        if resp.startswith("226 Transfer") and self.stored_name is not None:
            name, self.stored_name = self.stored_name, None
            if name in ARGS.fail_after_data:
                resp = "451 %s could not be written." % name
            if ARGS.late_transfer_reply:
                # Commands that come meanwhile are answered meanwhile: their replies go first.
                self.ioloop.call_later(ARGS.late_transfer_reply, self.respond, resp, logfun)
                return None
        if ARGS.reply_delay:
            time.sleep(ARGS.reply_delay)
        if self.replacing is not None:
            resp = REPLACED[self.replacing].replace("{arg}", self.replacing_arg)
            self.replacing = None
        if logfun is None:
            return super().respond(resp)
        return super().respond(resp, logfun=logfun)

    def ftp_RNTO(self, path):
        if ARGS.refuse_rename_over and os.path.exists(path):
            self._rnfr = None
            self.respond("553 Will not overwrite %s." % os.path.basename(path))
            return None
        return super().ftp_RNTO(path)

    def handle(self):
        with ACCEPTED_LOCK:
            ACCEPTED[0] += 1
            self.number = ACCEPTED[0]
        if self.number in ARGS.no_banner:
            self.note("never greeted")
            self.silent = True
            return
        if "" in REPLACED:
            self.replacing = ""
        if BUSY_LEFT[0] > 0:
            BUSY_LEFT[0] -= 1
            with open(ARGS.log, "a", encoding="utf-8") as log:
                log.write("(turned away)\n")
            self.respond("421 Too many connections (1) from this IP")
            self.close_when_done()
            return
        super().handle()

    def ftp_SIZE(self, path):
        if os.path.basename(path) in ARGS.undersize and os.path.isfile(path):
            self.respond("213 %d" % (os.path.getsize(path) // 2))
            return
        if os.path.basename(path) in ARGS.oversize and os.path.isfile(path):
            self.respond("213 %d" % (os.path.getsize(path) * 2))
            return
        super().ftp_SIZE(path)

    def say_now(self, line):
        """Sends a reply line at once, past the handler's output queue, which would hold it
        until the handler returns."""
        try:
            self.socket.send((line + "\r\n").encode("utf-8"))
        except OSError:
            pass

    def ftp_ABOR(self, line):
        if ARGS.busy_abort:
            for _ in range(100):
                self.say_now("150 Still busy.")
                time.sleep(0.2)
        return super().ftp_ABOR(line)

    # The algorithm that HASH uses until OPTS HASH picks another.
    hash_algorithm = "SHA-1"
    HASH_ALGORITHMS = {"SHA-256": "sha256", "SHA-1": "sha1", "MD5": "md5"}

    def ftp_FEAT(self, line):
        features = set(self._extra_feats)
        if "hash" in ARGS.digest:
            features.add("HASH " + "".join(
                name + ("*" if name == self.hash_algorithm else "") + ";"
                for name in self.HASH_ALGORITHMS))
        features.update(kind.upper() for kind in ARGS.digest if kind != "hash")
        self._extra_feats = sorted(features)
        return super().ftp_FEAT(line)

    def ftp_OPTS(self, line):
        words = line.split()
        if not words or words[0].upper() != "HASH" or "hash" not in ARGS.digest:
            return super().ftp_OPTS(line)
        if len(words) > 1:
            if words[1].upper() not in self.HASH_ALGORITHMS:
                self.respond("501 Unknown algorithm %s." % words[1])
                return None
            self.hash_algorithm = words[1].upper()
        self.respond("200 %s" % self.hash_algorithm)
        return None

    def file_digest(self, path, algorithm):
        """The hex digest of the file as stored, or None (after a 550) when there is none."""
        if not os.path.isfile(path):
            self.respond("550 %s: No such file." % self.fs.fs2ftp(path))
            return None
        digest = hashlib.new(algorithm)
        with open(path, "rb") as stored:
            for block in iter(lambda: stored.read(65536), b""):
                digest.update(block)
        return digest.hexdigest()

    def ftp_HASH(self, path):
        value = self.file_digest(path, self.HASH_ALGORITHMS[self.hash_algorithm])
        if value is not None:
            self.respond("213 %s 0-%d %s %s" % (self.hash_algorithm, os.path.getsize(path),
                                                value, self.fs.fs2ftp(path)))

    def x_digest(self, path, algorithm):
        value = self.file_digest(path, algorithm)
        if value is not None:
            self.respond("250 %s" % value.upper())

    def ftp_XSHA256(self, path):
        self.x_digest(path, "sha256")

    def ftp_XSHA1(self, path):
        self.x_digest(path, "sha1")

    def ftp_XMD5(self, path):
        self.x_digest(path, "md5")

    def on_login(self, username):
        if ARGS.login_folder:
            self.fs.cwd = "/" + ARGS.login_folder.strip("/")
        super().on_login(username)

    def ftp_EPSV(self, line):
        if ARGS.refuse_epsv:
            self.respond("500 EPSV not understood.")
            return
        super().ftp_EPSV(line)


def serve_raw_greeting():
    """Greets every client with a multi-line reply that never ends."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print("PORT %d" % listener.getsockname()[1], flush=True)

    def greet(client):
        with open(ARGS.log, "a", encoding="utf-8") as log:
            log.write("(connection)\n")
        try:
            if ARGS.raw_greeting == "silent":
                time.sleep(3600)
            if ARGS.raw_greeting == "preliminary":
                # "Ready in a minute", again and again: no final greeting ever comes.
                while True:
                    client.sendall(b"120 Service ready in 1 minute.\r\n")
                    time.sleep(0.2)
            client.sendall(b"220-Welcome\r\n")
            while True:
                if ARGS.raw_greeting == "endless":
                    client.sendall(b"220-" + b"x" * 1000 + b"\r\n")
                else:
                    client.sendall(b"220-still greeting\r\n")
                    time.sleep(0.3)
        except OSError:
            client.close()

    while True:
        client, _ = listener.accept()
        threading.Thread(target=greet, args=(client,), daemon=True).start()


def main():
    logging.basicConfig(level=logging.ERROR, stream=sys.stderr)
    if ARGS.raw_greeting:
        serve_raw_greeting()
        return
    if ARGS.break_retr:
        # The broken download is on purpose; its traceback would only clutter the test output.
        logging.getLogger("pyftpdlib").setLevel(logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_user(ARGS.user, ARGS.password, ARGS.root, perm="elradfmwMT")
    Handler.authorizer = authorizer
    Handler.banner = "Morvane test server ready."
    if ARGS.tls_cert:
        Handler.certfile = ARGS.tls_cert
        Handler.tls_control_required = True
        Handler.tls_data_required = True
    if ARGS.masquerade:
        Handler.masquerade_address = ARGS.masquerade
    # The digest commands take a file name, which must be readable.
    Handler.proto_cmds = dict(Handler.proto_cmds)
    for kind in ARGS.digest:
        Handler.proto_cmds[kind.upper()] = dict(
            perm="r", auth=True, arg=True,
            help="Syntax: %s <SP> file-name (digest of the file)." % kind.upper())
    if ARGS.list_style:
        Handler.abstracted_fs = ListingFS
        Handler.proto_cmds = {name: value for name, value in Handler.proto_cmds.items()
                              if name not in ("MLST", "MLSD")}
    # A distant server's latency holds up each connection on its own, not every client at once.
    server_class = ThreadedFTPServer if ARGS.reply_delay else FTPServer
    server = server_class((ARGS.listen, 0), Handler)
    if ARGS.max_connections:
        server.max_cons_per_ip = ARGS.max_connections
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
