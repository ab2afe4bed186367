"""A loopback SFTP server for the publishing tests, run with /usr/bin/python3 (Debian's
python3-paramiko).

It serves --root as "/" (so the login directory "." is that folder) to one account that logs in
with a password (with --interactive-only, through keyboard-interactive questions), writes one
line per SFTP operation to --log ("OPEN /blog/a.htm write", "CLOSE /blog/a.htm",
"RENAME /blog/a /blog/b", "WRITE refused /blog/a.htm",
"POSIX-RENAME ...", "REMOVE ...", "STAT ...", "MKDIR ...", "LIST ...", "REALPATH ...",
"SETSTAT ...", "FSETSTAT ..."), prints "PORT <n>" once it listens on 127.0.0.1 and runs until it
is terminated.

A plain rename never replaces an existing file, as SFTP version 3 servers do; the fault options
make the server misbehave the way broken servers and networks do, and --reply-delay answers as a
distant server does.
"""

import argparse
import os
import queue
import select
import socket
import stat
import sys
import threading
import time

import paramiko
from paramiko import SFTPAttributes, SFTPHandle, SFTPServer, SFTPServerInterface
from paramiko.message import Message
from paramiko.sftp import CMD_INIT, CMD_NAME, CMD_READDIR, CMD_VERSION, SFTPError


def parse_args():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--host-key", required=True, help="an Ed25519 private key file")
    parser.add_argument("--user", default="blogger")
    parser.add_argument("--password", default="s3cret-pw")
    parser.add_argument("--no-posix-rename", action="store_true",
                        help="do not offer posix-rename@openssh.com")
    parser.add_argument("--drop-on-write", type=int, default=-1, metavar="N",
                        help="cut the connection once N bytes of file writes have arrived")
    parser.add_argument("--stall-write", action="store_true",
                        help="stop answering at the first file write, until the client leaves")
    parser.add_argument("--refuse-login", action="store_true", help="refuse every login")
    parser.add_argument("--silent-login", action="store_true",
                        help="take the login request, log \"LOGIN silent\" and never answer it, "
                             "until the client leaves")
    parser.add_argument("--interactive-only", action="store_true",
                        help="take the password only through keyboard-interactive, as PAM does")
    parser.add_argument("--empty-rounds", type=int, default=1, metavar="N",
                        help="with --interactive-only: N rounds without questions come before "
                             "the password question")
    parser.add_argument("--echo-question", action="store_true",
                        help="with --interactive-only: the password question comes with a "
                             "visible one (a one-time code)")
    parser.add_argument("--undersize", action="append", default=[], metavar="NAME",
                        help="report half the real size of files named NAME; repeatable")
    parser.add_argument("--stray-replies", type=int, default=0, metavar="N",
                        help="send N replies to requests never made before each real reply")
    parser.add_argument("--endless-readdir", action="store_true",
                        help="answer every directory read with an empty name list, never EOF")
    parser.add_argument("--oversize", action="append", default=[], metavar="NAME",
                        help="report twice the real size of files named NAME; repeatable")
    parser.add_argument("--second-host-key", default="", metavar="FILE",
                        help="show this Ed25519 key instead of --host-key from the second "
                             "connection on, as a server that someone else stands in for")
    parser.add_argument("--refuse-rename", action="store_true",
                        help="refuse every rename (plain and posix-rename) with permission "
                             "denied, as a server without rename permission")
    parser.add_argument("--refuse-write", action="append", default=[], metavar="NAME",
                        help="refuse every write to files named NAME, as a full disk or a "
                             "quota would; repeatable")
    parser.add_argument("--refuse-remove", action="store_true",
                        help="refuse every remove with permission denied")
    parser.add_argument("--status-text", default="", metavar="TEXT",
                        help="give every status reply but OK and EOF the message TEXT, in which "
                             "{password} stands for the account's password, as a server that "
                             "checks logins and serves files in one repeats it")
    parser.add_argument("--reply-delay", type=float, default=0, metavar="SECONDS",
                        help="send every SFTP reply this long after its request arrived, as a "
                             "distant server; requests sent ahead are handled meanwhile")
    return parser.parse_args()


ARGS = parse_args()
HOST_KEY = paramiko.Ed25519Key(filename=ARGS.host_key)
SECOND_HOST_KEY = (paramiko.Ed25519Key(filename=ARGS.second_host_key)
                   if ARGS.second_host_key else None)
CONNECTIONS = [0]
LOG_LOCK = threading.Lock()


def log(line):
    with LOG_LOCK, open(ARGS.log, "a", encoding="utf-8") as out:
        out.write(line + "\n")


def local_path(path):
    """The file under --root that a client's path names; nothing above --root is reachable."""
    virtual = os.path.normpath("/" + path)
    return os.path.join(ARGS.root, virtual.lstrip("/"))


def attributes(path, st, name=None):
    attrs = SFTPAttributes.from_stat(st, name)
    if os.path.basename(path) in ARGS.undersize and stat.S_ISREG(st.st_mode):
        attrs.st_size = st.st_size // 2
    if os.path.basename(path) in ARGS.oversize and stat.S_ISREG(st.st_mode):
        attrs.st_size = st.st_size * 2
    return attrs


def change_attributes(path, attr):
    """Sets the permissions, times and size that a SETSTAT or FSETSTAT carries, as servers do:
    a client that keeps the local modify time (as mirroring tools do) finds it again in the
    listing. Owners are left alone: there is one account."""
    try:
        # The size first: cutting or growing the file would move its modify time on.
        if attr._flags & attr.FLAG_SIZE:
            os.truncate(path, attr.st_size)
        if attr._flags & attr.FLAG_PERMISSIONS:
            os.chmod(path, stat.S_IMODE(attr.st_mode))
        if attr._flags & attr.FLAG_AMTIME:
            os.utime(path, (attr.st_atime, attr.st_mtime))
    except OSError as error:
        return SFTPServer.convert_errno(error.errno)
    return paramiko.SFTP_OK


class Login(paramiko.ServerInterface):
    """One connection: password (or keyboard-interactive) login and the session channel for the
    SFTP subsystem."""

    def __init__(self, connection):
        self.connection = connection
        self.written = 0
        self.interactive_user = None
        self.empty_rounds = -1

    def get_allowed_auths(self, username):
        return "keyboard-interactive" if ARGS.interactive_only else "password"

    def accepts(self, username, password):
        return not ARGS.refuse_login and username == ARGS.user and password == ARGS.password

    def check_auth_password(self, username, password):
        if ARGS.silent_login:
            self.stay_silent()
        if not ARGS.interactive_only and self.accepts(username, password):
            return paramiko.AUTH_SUCCESSFUL
        return paramiko.AUTH_FAILED

    def stay_silent(self):
        """Holds the login (and with it the whole SSH connection) without a word until the
        client closes its end."""
        log("LOGIN silent")
        while True:
            readable, _, _ = select.select([self.connection], [], [], 0.1)
            if not readable:
                continue
            if not self.connection.recv(1, socket.MSG_PEEK):
                break
            # Bytes the client sent meanwhile stay unread.
            time.sleep(0.1)

    def check_auth_interactive(self, username, submethods):
        if not ARGS.interactive_only:
            return paramiko.AUTH_FAILED
        self.interactive_user = username
        self.empty_rounds = ARGS.empty_rounds
        return self.next_question()

    def next_question(self):
        """A round without questions while some are due (PAM modules send such rounds), then the
        password question."""
        if self.empty_rounds > 0:
            self.empty_rounds -= 1
            return paramiko.server.InteractiveQuery("", "")
        self.empty_rounds = -1
        query = paramiko.server.InteractiveQuery("", "")
        query.add_prompt("Password: ", False)
        if ARGS.echo_question:
            query.add_prompt("One-time code: ", True)
        return query

    def check_auth_interactive_response(self, responses):
        if self.empty_rounds >= 0:
            # An answer to a round without questions must be empty.
            if len(responses) != 0:
                return paramiko.AUTH_FAILED
            return self.next_question()
        if len(responses) != (2 if ARGS.echo_question else 1):
            return paramiko.AUTH_FAILED
        if self.accepts(self.interactive_user, responses[0]):
            return paramiko.AUTH_SUCCESSFUL
        return paramiko.AUTH_FAILED

    def check_channel_request(self, kind, chanid):
        if kind == "session":
            return paramiko.OPEN_SUCCEEDED
        return paramiko.OPEN_FAILED_ADMINISTRATIVELY_PROHIBITED

    def drop(self):
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.connection.close()


class File(SFTPHandle):
    def __init__(self, flags, path, login):
        super().__init__(flags)
        self.path = path
        self.login = login

    def write(self, offset, data):
        if ARGS.stall_write:
            # No reply and no further reading until the client gives up and leaves.
            transport = self.login.transport
            while transport.is_active():
                time.sleep(0.1)
            return paramiko.SFTP_FAILURE
        if os.path.basename(self.path) in ARGS.refuse_write:
            log("WRITE refused %s" % self.path)
            return paramiko.SFTP_FAILURE
        if ARGS.drop_on_write >= 0:
            self.login.written += len(data)
            if self.login.written > ARGS.drop_on_write:
                self.login.drop()
                return paramiko.SFTP_FAILURE
        return super().write(offset, data)

    def close(self):
        log("CLOSE %s" % self.path)
        super().close()

    def stat(self):
        try:
            return attributes(self.path, os.fstat(self.readfile.fileno()))
        except OSError as error:
            return SFTPServer.convert_errno(error.errno)

    def chattr(self, attr):
        log("FSETSTAT %s" % self.path)
        return change_attributes(local_path(self.path), attr)


class Files(SFTPServerInterface):
    def __init__(self, server, *args, **kwargs):
        super().__init__(server, *args, **kwargs)
        self.login = server

    def canonicalize(self, path):
        log("REALPATH %s" % path)
        return os.path.normpath("/" + path)

    def list_folder(self, path):
        log("LIST %s" % path)
        folder = local_path(path)
        try:
            return [attributes(name, os.lstat(os.path.join(folder, name)), name)
                    for name in os.listdir(folder)]
        except OSError as error:
            return SFTPServer.convert_errno(error.errno)

    def stat(self, path):
        log("STAT %s" % path)
        try:
            return attributes(path, os.stat(local_path(path)))
        except OSError as error:
            return SFTPServer.convert_errno(error.errno)

    def lstat(self, path):
        log("LSTAT %s" % path)
        try:
            return attributes(path, os.lstat(local_path(path)))
        except OSError as error:
            return SFTPServer.convert_errno(error.errno)

    def open(self, path, flags, attr):
        writing = flags & (os.O_WRONLY | os.O_RDWR)
        log("OPEN %s %s" % (path, "write" if writing else "read"))
        mode = getattr(attr, "st_mode", None)
        try:
            fd = os.open(local_path(path), flags, 0o666 if mode is None else mode)
        except OSError as error:
            return SFTPServer.convert_errno(error.errno)
        handle = File(flags, path, self.login)
        stream = os.fdopen(fd, "r+b" if flags & os.O_RDWR else "wb" if writing else "rb")
        handle.readfile = stream
        handle.writefile = stream
        return handle

    def remove(self, path):
        log("REMOVE %s" % path)
        if ARGS.refuse_remove:
            return paramiko.SFTP_PERMISSION_DENIED
        try:
            os.remove(local_path(path))
        except OSError as error:
            return SFTPServer.convert_errno(error.errno)
        return paramiko.SFTP_OK

    def rename(self, oldpath, newpath):
        log("RENAME %s %s" % (oldpath, newpath))
        if ARGS.refuse_rename:
            return paramiko.SFTP_PERMISSION_DENIED
        if os.path.lexists(local_path(newpath)):
            return paramiko.SFTP_FAILURE
        try:
            os.rename(local_path(oldpath), local_path(newpath))
        except OSError as error:
            return SFTPServer.convert_errno(error.errno)
        return paramiko.SFTP_OK

    def posix_rename(self, oldpath, newpath):
        log("POSIX-RENAME %s %s" % (oldpath, newpath))
        if ARGS.no_posix_rename:
            return paramiko.SFTP_OP_UNSUPPORTED
        if ARGS.refuse_rename:
            return paramiko.SFTP_PERMISSION_DENIED
        try:
            os.replace(local_path(oldpath), local_path(newpath))
        except OSError as error:
            return SFTPServer.convert_errno(error.errno)
        return paramiko.SFTP_OK

    def mkdir(self, path, attr):
        log("MKDIR %s" % path)
        try:
            os.mkdir(local_path(path))
        except OSError as error:
            return SFTPServer.convert_errno(error.errno)
        return paramiko.SFTP_OK

    def rmdir(self, path):
        log("RMDIR %s" % path)
        try:
            os.rmdir(local_path(path))
        except OSError as error:
            return SFTPServer.convert_errno(error.errno)
        return paramiko.SFTP_OK

    def chattr(self, path, attr):
        log("SETSTAT %s" % path)
        return change_attributes(local_path(path), attr)


class Sftp(SFTPServer):
    """Paramiko's SFTP server, announcing posix-rename@openssh.com (which it implements) unless
    --no-posix-rename.

    Paramiko handles one request after the other: it reads a request, handles it and sends its
    reply before it reads the next one. With --reply-delay the replies go into a queue instead,
    each due that long after its request was read, and a thread of their own sends them when
    they fall due, in order. A client that sends many requests ahead then gets their replies as
    across a long line, not one per delay."""

    def start_subsystem(self, name, transport, channel):
        self.arrived = time.monotonic()
        self.outgoing = None
        if ARGS.reply_delay:
            self.outgoing = queue.Queue()
            threading.Thread(target=self._send_when_due, daemon=True).start()
        try:
            super().start_subsystem(name, transport, channel)
        finally:
            if self.outgoing is not None:
                self.outgoing.put(None)

    def _read_packet(self):
        packet = super()._read_packet()
        self.arrived = time.monotonic()
        return packet

    def _write_all(self, out):
        # Every reply goes out through here, the version as well.
        if self.outgoing is None:
            super()._write_all(out)
        else:
            self.outgoing.put((self.arrived + ARGS.reply_delay, out))

    def _send_when_due(self):
        while True:
            item = self.outgoing.get()
            if item is None:
                return
            due, out = item
            time.sleep(max(0.0, due - time.monotonic()))
            try:
                super()._write_all(out)
            except (EOFError, OSError):
                return

    def _send_server_version(self):
        kind, data = self._read_packet()
        if kind != CMD_INIT:
            raise SFTPError("Incompatible sftp protocol")
        message = Message()
        message.add_int(3)
        if not ARGS.no_posix_rename:
            message.add_string("posix-rename@openssh.com")
            message.add_string("1")
        self._send_packet(CMD_VERSION, message)
        return 3

    def _send_status(self, request_number, code, desc=None):
        if ARGS.status_text and code not in (paramiko.SFTP_OK, paramiko.SFTP_EOF):
            desc = ARGS.status_text.replace("{password}", ARGS.password)
        super()._send_status(request_number, code, desc)

    def _process(self, t, request_number, msg):
        # Replies to ids no request had: a client must not keep them, nor wait on them.
        for stray in range(ARGS.stray_replies):
            self._send_status((request_number + 100000 + stray) & 0xFFFFFFFF, paramiko.SFTP_OK)
        if t == CMD_READDIR and ARGS.endless_readdir:
            message = Message()
            message.add_int(request_number)
            message.add_int(0)
            self._send_packet(CMD_NAME, message)
            return
        super()._process(t, request_number, msg)


def serve(connection):
    login = Login(connection)
    transport = paramiko.Transport(connection)
    login.transport = transport
    CONNECTIONS[0] += 1
    second = SECOND_HOST_KEY is not None and CONNECTIONS[0] > 1
    transport.add_server_key(SECOND_HOST_KEY if second else HOST_KEY)
    transport.set_subsystem_handler("sftp", Sftp, Files)
    try:
        transport.start_server(server=login)
    except (paramiko.SSHException, EOFError, OSError):
        return
    # Held until the connection ends: paramiko closes a channel that nobody refers to.
    channel = transport.accept(60)
    while channel is not None and transport.is_active():
        time.sleep(0.2)


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection,), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
