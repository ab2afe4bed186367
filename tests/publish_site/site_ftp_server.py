#!/usr/bin/python3
"""A loopback FTP server for the Upload Complete, clean-up and sync tests.

Serves ROOT to one account on 127.0.0.1, on a port of its choosing that it writes to
--port-file once it listens, and appends every command line it receives to --log (the
password masked). Faults are switched on from the command line:

  --refuse CMD       answer CMD (for example MKD) with 550 and do nothing
  --nlst-extra NAME  add NAME to every name listing (NLST), as a broken or hostile server would
  --break-retr NAME  send half of NAME on RETR, then fail the transfer with 426
"""

import argparse
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FileProducer, FTPHandler
from pyftpdlib.servers import FTPServer


class HalfProducer(FileProducer):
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


def make_handler(options):
    refused = {c.upper() for c in options.refuse}
    extra = list(options.nlst_extra)
    broken = set(options.break_retr)
    log = open(options.log, "a", buffering=1, encoding="utf-8")

    class Handler(FTPHandler):
        # sendfile() would bypass the producer that breaks a download.
        use_sendfile = FTPHandler.use_sendfile and not broken

        def pre_process_command(self, line, cmd, arg):
            log.write(("PASS ****" if cmd == "PASS" else line) + "\n")
            if cmd in refused:
                self.respond("550 %s refused by the test server." % cmd)
                return
            super().pre_process_command(line, cmd, arg)

        def push_dtp_data(self, data, isproducer=False, file=None, cmd=None):
            if cmd == "NLST" and extra:
                data = bytes(data) + "".join(n + "\r\n" for n in extra).encode("utf-8")
            if (cmd == "RETR" and file is not None
                    and os.path.basename(file.name) in broken):
                data = HalfProducer(file, self._current_type)
            return super().push_dtp_data(data, isproducer, file, cmd)

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--user", default="tester")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--nlst-extra", action="append", default=[])
    parser.add_argument("--break-retr", action="append", default=[])
    options = parser.parse_args()
    if options.break_retr:
        # The broken download is on purpose; its traceback would only clutter the test output.
        logging.getLogger("pyftpdlib").setLevel(logging.CRITICAL)

    authorizer = DummyAuthorizer()
    authorizer.add_user(options.user, options.password, options.root, perm="elradfmwMT")
    handler = make_handler(options)
    handler.authorizer = authorizer
    handler.banner = "test server ready"
    handler.passive_ports = None

    server = FTPServer(("127.0.0.1", 0), handler)
    port = server.socket.getsockname()[1]
    tmp = options.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(port))
    os.rename(tmp, options.port_file)
    try:
        server.serve_forever(handle_exit=True)
    finally:
        server.close_all()
    return 0


if __name__ == "__main__":
    logging.basicConfig(level=logging.ERROR)
    sys.exit(main())
