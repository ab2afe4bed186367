"""A loopback FTP server for the publishing tests, run with /usr/bin/python3 (Debian's
python3-pyftpdlib).

It serves --root to one account, logs every command line it receives to --log (one line each,
as received), prints "PORT <n>" once it listens on 127.0.0.1 and runs until it is terminated.

Bytes are stored and sent exactly as they travel, in ASCII mode too, so that the tests can
compare files byte for byte; the fault options make the handler misbehave the way real servers
do.
"""

import argparse
import logging
import os
import socket
import sys

from pyftpdlib import handlers
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def parse_args():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--user", default="blogger")
    parser.add_argument("--password", default="s3cret-pw")
    parser.add_argument("--refuse-stor", default="", help="answer STOR of this name with 550")
    parser.add_argument("--drop-on-stor", default="",
                        help="close the connection once data of this STOR has arrived")
    parser.add_argument("--silent-from", default="",
                        help="from this command on, read commands but never answer")
    parser.add_argument("--refuse-epsv", action="store_true", help="answer EPSV with 500")
    parser.add_argument("--refuse-mkd", action="store_true", help="answer MKD with 550")
    parser.add_argument("--masquerade", default="", help="the address that PASV replies name")
    return parser.parse_args()


ARGS = parse_args()


class RawProducer(handlers.FileProducer):
    """Sends files unchanged, also in ASCII mode."""

    def __init__(self, file, type):
        super().__init__(file, "i")


handlers.FileProducer = RawProducer


class RawDTP(DTPHandler):
    """Stores received bytes unchanged, also in ASCII mode; can drop the whole connection."""

    def enable_receiving(self, type, cmd):
        super().enable_receiving("i", cmd)

    def handle_read(self):
        super().handle_read()
        if getattr(self.cmd_channel, "drop_pending", False) and self.get_transmitted_bytes() > 0:
            self.cmd_channel.drop_pending = False
            # Cut both connections at once, before the server could report on the transfer.
            for channel in (self.cmd_channel, self):
                try:
                    channel.socket.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
            self.cmd_channel.close()

    handle_read_event = handle_read  # the base class binds its own handle_read here


class Handler(FTPHandler):
    dtp_handler = RawDTP
    silent = False
    drop_pending = False

    def pre_process_command(self, line, cmd, arg):
        with open(ARGS.log, "a", encoding="utf-8") as log:
            log.write(line + "\n")
        if ARGS.silent_from and cmd == ARGS.silent_from.upper():
            self.silent = True
        if self.silent:
            return
        super().pre_process_command(line, cmd, arg)

    def ftp_STOR(self, file, mode="w"):
        name = os.path.basename(file)
        if ARGS.refuse_stor and name == ARGS.refuse_stor:
            self.respond("550 %s: disk quota exceeded." % name)
            return None
        if ARGS.drop_on_stor and name == ARGS.drop_on_stor:
            self.drop_pending = True
        return super().ftp_STOR(file, mode)

    def ftp_EPSV(self, line):
        if ARGS.refuse_epsv:
            self.respond("500 EPSV not understood.")
            return
        super().ftp_EPSV(line)

    def ftp_MKD(self, path):
        if ARGS.refuse_mkd:
            self.respond("550 %s: permission denied." % os.path.basename(path))
            return None
        return super().ftp_MKD(path)


def main():
    logging.basicConfig(level=logging.ERROR, stream=sys.stderr)
    authorizer = DummyAuthorizer()
    authorizer.add_user(ARGS.user, ARGS.password, ARGS.root, perm="elradfmwMT")
    Handler.authorizer = authorizer
    Handler.banner = "Morvane test server ready."
    if ARGS.masquerade:
        Handler.masquerade_address = ARGS.masquerade
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
