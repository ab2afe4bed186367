#!/usr/bin/env python3
"""Publishing over a real delayed link: the program's Upload Complete and UPLOAD POST against
rclone sync and lftp mirror, over FTP, FTPS and SFTP, with round trips counted from captures.

Two network namespaces (client mlc, server mls) are joined by a vde_switch hub and a wirefilter
that delays and throttles the wire. The server namespace runs vsftpd (FTP, and FTPS with
explicit TLS) and sshd (SFTP); the client namespace runs the program's driver
(bench_publish_link_driver), rclone and lftp, each under tcpdump. See README.md.
"""

import argparse
import filecmp
import math
import os
import re
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time
from datetime import datetime, timezone

# Our own names, so that nothing collides with other users of the machine.
CLIENT_NS, SERVER_NS = "mlc", "mls"
CLIENT_TAP, SERVER_TAP = "mlA", "mlB"
CLIENT_IP, SERVER_IP = "10.81.0.1", "10.81.0.2"
PORTS = {"ftp": 21, "ftps": 2121, "sftp": 22}
FTP_USER, FTP_PASSWORD = "anonymous", "guest@example.org"

# The links: round trip (ms; wirefilter delays each direction by half of it, with a little
# jitter), and bandwidth (Mbit/s) up (client to server) and down.
LINKS = {
    "40": {"rtt": 40, "delay": "20+1", "up": 50, "down": 50},
    "120": {"rtt": 120, "delay": "60+2", "up": 10, "down": 50},
}
PROTOCOLS = ["ftp", "ftps", "sftp"]
COMMANDS = ["complete", "post", "first"]
TOOLS = ["ours", "rclone", "lftp"]
TOOL_NAMES = {
    "ours": "ours",
    "rclone": "rclone sync",
    "lftp": "lftp mirror -R --only-newer --parallel=3",
}
COMMAND_NAMES = {"complete": "Upload Complete", "post": "UPLOAD POST", "first": "first upload"}
# What the program keeps in the blog folder for itself; the tools leave it out.
PRIVATE_FILES = ".json"


class BenchError(Exception):
    pass


def log(text):
    print(text, flush=True)


def run(args, check=True, **kwargs):
    result = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            **kwargs)
    if check and result.returncode != 0:
        raise BenchError("%s failed (%d): %s%s" % (" ".join(args), result.returncode,
                                                  result.stdout, result.stderr))
    return result


def in_ns(ns, args):
    return ["ip", "netns", "exec", ns] + args


# ---------------------------------------------------------------------------------------------
# Everything started is kept here and undone in reverse order, also after a failure or Ctrl-C.

class Cleanup:
    def __init__(self):
        self.steps = []

    def add(self, what, undo):
        self.steps.append((what, undo))

    def undo(self, what):
        for i in range(len(self.steps) - 1, -1, -1):
            if self.steps[i][0] == what:
                _, step = self.steps.pop(i)
                self._safe(step)
                return

    def all(self):
        while self.steps:
            _, step = self.steps.pop()
            self._safe(step)

    @staticmethod
    def _safe(step):
        try:
            step()
        except Exception as error:  # a failed undo must not keep the others from running
            print("cleanup: %s" % error, file=sys.stderr)


def kill_group(process, timeout=5):
    """Ends a process that was started as the leader of its own process group, with its
    children."""
    if process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait(timeout)
    except ProcessLookupError:
        pass


def start(args, logfile=None, **kwargs):
    out = open(logfile, "ab") if logfile else subprocess.DEVNULL
    return subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                            start_new_session=True, **kwargs)


# ---------------------------------------------------------------------------------------------
# The namespaces and the link

def make_namespaces(cleanup):
    for ns in (CLIENT_NS, SERVER_NS):
        if ns in run(["ip", "netns", "list"]).stdout.split():
            raise BenchError("namespace %s exists: another run, or a run that did not clean up "
                             "(ip netns del %s)" % (ns, ns))
    for ns in (CLIENT_NS, SERVER_NS):
        run(["ip", "netns", "add", ns])
        cleanup.add("ns " + ns, lambda ns=ns: run(["ip", "netns", "del", ns], check=False))
        run(in_ns(ns, ["ip", "link", "set", "lo", "up"]))
        # IPv4 only, so that no neighbour discovery or router solicitation joins the captures.
        run(in_ns(ns, ["sysctl", "-q", "-w", "net.ipv6.conf.all.disable_ipv6=1"]))
        run(in_ns(ns, ["sysctl", "-q", "-w", "net.ipv6.conf.default.disable_ipv6=1"]))


def make_link(cleanup, folder, link):
    """The wire for one link: a vde_switch hub with the client's tap, a wirefilter from the hub
    to the server's tap, both taps moved into their namespaces."""
    os.makedirs(folder, exist_ok=True)
    switch_dir = os.path.join(folder, "switch")
    pidfile = os.path.join(folder, "vde_switch.pid")
    run(["vde_switch", "--daemon", "--hub", "--tap", CLIENT_TAP, "--sock", switch_dir,
         "--pidfile", pidfile])

    def stop_switch():
        with open(pidfile) as f:
            pid = int(f.read().strip())
        os.kill(pid, signal.SIGTERM)
        for _ in range(50):
            if not os.path.exists("/proc/%d" % pid):
                break
            time.sleep(0.05)
    cleanup.add("switch", stop_switch)
    for _ in range(100):
        if os.path.exists(os.path.join(switch_dir, "ctl")):
            break
        time.sleep(0.05)
    time.sleep(0.3)  # until it takes connections on the socket it made

    # Left is the switch (the client), right the server's tap: LR is up, RL down.
    up = int(link["up"] * 1e6 / 8)
    down = int(link["down"] * 1e6 / 8)
    wire = "sleep infinity | wirefilter -v %s:tap://%s -d %s -b LR%d -b RL%d" % (
        switch_dir, SERVER_TAP, link["delay"], up, down)
    # setsid makes the shell the leader of a session of its own (it was started in ours, so
    # setsid need not fork), so that the process group is the shell's pid.
    log_file = open(os.path.join(folder, "wirefilter.log"), "ab")
    wirefilter = subprocess.Popen(["setsid", "sh", "-c", wire], stdin=subprocess.DEVNULL,
                                  stdout=log_file, stderr=log_file)
    cleanup.add("wire", lambda: kill_group(wirefilter))
    for _ in range(100):
        if run(["ip", "link", "show", SERVER_TAP], check=False).returncode == 0:
            break
        if wirefilter.poll() is not None:
            raise BenchError("wirefilter ended: see %s/wirefilter.log" % folder)
        time.sleep(0.05)
    else:
        raise BenchError("wirefilter made no tap %s" % SERVER_TAP)

    for tap, ns, ip in ((CLIENT_TAP, CLIENT_NS, CLIENT_IP), (SERVER_TAP, SERVER_NS, SERVER_IP)):
        run(["ip", "link", "set", tap, "netns", ns])
        run(in_ns(ns, ["ip", "addr", "add", ip + "/24", "dev", tap]))
        run(in_ns(ns, ["ip", "link", "set", tap, "up"]))


def wait_listening(port, seconds=15):
    """Waits until the server takes a TCP connection on port (from the client's side)."""
    probe = ("import socket,sys\ns=socket.create_connection((%r,%d),2)\ns.close()" %
             (SERVER_IP, port))
    deadline = time.time() + seconds
    while time.time() < deadline:
        if run(in_ns(CLIENT_NS, ["python3", "-c", probe]), check=False).returncode == 0:
            return
        time.sleep(0.2)
    raise BenchError("nothing listens on %s:%d" % (SERVER_IP, port))


# ---------------------------------------------------------------------------------------------
# The servers

def make_credentials(folder):
    """A self-signed certificate for vsftpd, a host key for sshd and a client key pair."""
    cert = os.path.join(folder, "ftps.pem")
    run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
         "-subj", "/CN=" + SERVER_IP, "-keyout", cert, "-out", cert + ".crt"])
    with open(cert, "a") as pem, open(cert + ".crt") as crt:
        pem.write(crt.read())
    os.chmod(cert, 0o600)
    fingerprint = run(["openssl", "x509", "-noout", "-fingerprint", "-sha256", "-in",
                       cert + ".crt"]).stdout.strip().split("=", 1)[1]
    host_key = os.path.join(folder, "ssh_host_ed25519")
    run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", host_key])
    home = os.path.join(folder, "home")
    ssh = os.path.join(home, ".ssh")
    os.makedirs(ssh, mode=0o700)
    client_key = os.path.join(ssh, "id_ed25519")
    run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", client_key])
    shutil.copy(client_key + ".pub", os.path.join(folder, "authorized_keys"))
    with open(host_key + ".pub") as f:
        kind, key = f.read().split()[:2]
    with open(os.path.join(ssh, "known_hosts"), "w") as f:
        f.write("%s %s %s\n[%s]:22 %s %s\n" % (SERVER_IP, kind, key, SERVER_IP, kind, key))
    return {"cert": cert, "fingerprint": fingerprint, "host_key": host_key, "home": home,
            "client_key": client_key, "known_hosts": os.path.join(ssh, "known_hosts")}


def vsftpd_config(folder, root, port, cert=None):
    """The settings of the test suite's vsftpd (tests/publish/VsftpdServer.h), on the server's
    address: anonymous users upload, make directories and replace files."""
    lines = [
        "listen=YES", "listen_ipv6=NO", "listen_address=" + SERVER_IP, "listen_port=%d" % port,
        "background=NO", "anonymous_enable=YES", "local_enable=NO", "anon_root=" + root,
        "write_enable=YES", "anon_upload_enable=YES", "anon_mkdir_write_enable=YES",
        "anon_other_write_enable=YES", "anon_world_readable_only=NO", "anon_umask=022",
        "secure_chroot_dir=" + os.path.join(folder, "empty"), "seccomp_sandbox=NO",
        "isolate=NO", "isolate_network=NO", "pasv_enable=YES", "connect_from_port_20=NO",
        "xferlog_enable=YES", "xferlog_std_format=NO", "log_ftp_protocol=YES",
        "vsftpd_log_file=" + os.path.join(folder, "vsftpd-%d.log" % port), "syslog_enable=NO",
        "ftpd_banner=Morvane benchmark vsftpd ready.",
    ]
    if cert:
        lines += ["ssl_enable=YES", "rsa_cert_file=" + cert, "rsa_private_key_file=" + cert,
                  "allow_anon_ssl=YES", "force_anon_logins_ssl=YES", "force_anon_data_ssl=YES",
                  "require_ssl_reuse=YES", "ssl_request_cert=NO", "ssl_ciphers=HIGH"]
    path = os.path.join(folder, "vsftpd-%d.conf" % port)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.chmod(path, 0o600)
    return path


def sshd_config(folder, root, keys):
    """The settings of the test suite's sshd (tests/publish/SshdServer.h): key login of root,
    every session the internal SFTP server starting in the served folder."""
    path = os.path.join(folder, "sshd_config")
    with open(path, "w") as f:
        f.write("\n".join([
            "ListenAddress " + SERVER_IP, "Port 22", "HostKey " + keys["host_key"],
            "PidFile " + os.path.join(folder, "sshd.pid"),
            "AuthorizedKeysFile " + os.path.join(os.path.dirname(keys["host_key"]),
                                                 "authorized_keys"),
            "PasswordAuthentication no", "KbdInteractiveAuthentication no",
            "PubkeyAuthentication yes", "PermitRootLogin prohibit-password", "UsePAM no",
            "StrictModes no", "AllowTcpForwarding no", "X11Forwarding no", "PrintMotd no",
            "LogLevel VERBOSE", "Subsystem sftp internal-sftp",
            "ForceCommand internal-sftp -d " + root, ""]))
    return path


def start_servers(cleanup, folder, root, keys):
    """vsftpd for FTP and for FTPS and sshd in the server namespace; their logs in folder."""
    os.makedirs(os.path.join(folder, "empty"), exist_ok=True)
    os.chmod(os.path.join(folder, "empty"), 0o755)
    os.makedirs("/run/sshd", exist_ok=True)
    servers = [
        ("ftp", ["/usr/sbin/vsftpd", vsftpd_config(folder, root, PORTS["ftp"])]),
        ("ftps", ["/usr/sbin/vsftpd", vsftpd_config(folder, root, PORTS["ftps"], keys["cert"])]),
        ("sftp", ["/usr/sbin/sshd", "-D", "-e", "-f", sshd_config(folder, root, keys)]),
    ]
    for name, args in servers:
        process = start(in_ns(SERVER_NS, args), os.path.join(folder, name + "-server.log"))
        cleanup.add("server " + name, lambda p=process: kill_group(p))
    for name, _ in servers:
        wait_listening(PORTS[name])


# ---------------------------------------------------------------------------------------------
# Captures and round trips

class Capture:
    """tcpdump on the client's tap for the run of one command."""

    def __init__(self, path):
        self.path = path
        self.process = subprocess.Popen(
            # Immediate mode: without it the kernel hands packets over in blocks, and those of
            # the last block (the end of the command) were lost when tcpdump was stopped.
            in_ns(CLIENT_NS, ["tcpdump", "-i", CLIENT_TAP, "-n", "-s", "128", "-U",
                              "--immediate-mode", "-w", path, "tcp"]),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            start_new_session=True)
        # It is ready once it says that it listens.
        line = self.process.stderr.readline().decode(errors="replace")
        if "listening" not in line:
            raise BenchError("tcpdump did not start: " + line)

    def stop(self):
        time.sleep(0.3)  # the last segments (closing handshakes) on the wire
        kill_group(self.process)
        rest = self.process.stderr.read().decode(errors="replace")
        if not re.search(r"^0 packets dropped by kernel", rest, re.M):
            raise BenchError("tcpdump lost packets: " + rest)


def read_pcap(path):
    """(time, source, destination, source port, destination port, flags, payload bytes) of
    every IPv4 TCP segment of an Ethernet capture."""
    segments = []
    with open(path, "rb") as f:
        header = f.read(24)
        magic = struct.unpack("<I", header[:4])[0]
        endian = "<" if magic in (0xa1b2c3d4, 0xa1b23c4d) else ">"
        nano = magic in (0xa1b23c4d, 0x4d3cb2a1)
        while True:
            record = f.read(16)
            if len(record) < 16:
                break
            seconds, fraction, captured, _ = struct.unpack(endian + "IIII", record)
            frame = f.read(captured)
            stamp = seconds + fraction / (1e9 if nano else 1e6)
            if len(frame) < 34 or frame[12:14] != b"\x08\x00":
                continue
            ip = frame[14:]
            if ip[9] != 6:
                continue
            ip_header = (ip[0] & 0x0F) * 4
            total = struct.unpack(">H", ip[2:4])[0]
            tcp = ip[ip_header:]
            sport, dport = struct.unpack(">HH", tcp[:4])
            tcp_header = (tcp[12] >> 4) * 4
            flags = tcp[13]
            segments.append((stamp, ip[12:16], ip[16:20], sport, dport, flags,
                             total - ip_header - tcp_header))
    return segments


FIN, SYN, RST = 0x01, 0x02, 0x04


def round_trips(path, link):
    """Counts the round trips of one command's capture.

    Per TCP connection, the client's sends are its segments with data, SYN and FIN, and the ACK
    that ends the handshake; its other pure ACKs are no sends (waiting for them is bandwidth and
    slow start, not a round trip of the protocol). A send waited when the connection had sent
    nothing for at least half a round trip before it (or when it is a SYN), and the server sent
    data (or SYN-ACK, or FIN) on some connection meanwhile.

    Each send has a depth along the chain of waits. Data from the server has the depth of the
    last send of its connection before it came (the request it answers). A send that waited is
    one deeper than the deepest of what it may answer: the latest data on its own connection
    since its last send, and data on any connection that came just before it (within a tenth of
    a round trip: the client reacted to it); a SYN with nothing before it is 0; any other send
    keeps the depth of the send before it on its connection. So a reply on the control
    connection, a data connection opened on it and the command sent once that is up count as the
    round trips they cost, whichever connection they use, while waits of parallel connections
    that overlap count once. The critical path is the largest depth; "waits" is the number of
    sends that waited, summed over the connections.

    "time/RTT" is the other view: the time from the first segment to the last, less the time
    that the bytes need at the link's bandwidth, in round trips. It also holds what the client
    cannot see as a wait of its own: slow start, and a server that answers late.
    """
    rtt_ms = link["rtt"]
    client = bytes(int(x) for x in CLIENT_IP.split("."))
    idle = rtt_ms / 2000.0
    reaction = max(0.002, rtt_ms / 10000.0)
    connections = {}
    rtt = rtt_ms / 1000.0
    arrivals = []  # (time, depth) of the server's data, in order
    closes = []  # (time, depth) of the client's FINs, in order
    critical = 0
    waits = 0
    segments = read_pcap(path)
    up_bytes = down_bytes = 0
    for stamp, src, dst, sport, dport, flags, payload in segments:
        from_client = src == client
        if from_client:
            up_bytes += payload + 40
        else:
            down_bytes += payload + 40
        key = (sport, dport) if from_client else (dport, sport)
        state = connections.setdefault(key, {"last_send": None, "depth": 0, "own": None,
                                             "handshake_ack": False})
        if from_client:
            if flags & RST:
                continue
            is_send = payload > 0 or flags & (SYN | FIN) or state["handshake_ack"]
            if not is_send:
                continue
            state["handshake_ack"] = False
            causes = []
            if state["last_send"] is None or stamp - state["last_send"] >= idle:
                if state["own"] is not None:
                    causes.append(state["own"])
                for when, depth in reversed(arrivals):
                    if stamp - when > reaction:
                        break
                    causes.append(depth)
            if causes:
                state["depth"] = max(causes) + 1
                waits += 1
            state["last_send"] = stamp
            state["own"] = None
            critical = max(critical, state["depth"])
            if flags & FIN:
                closes.append((stamp, state["depth"]))
        else:
            if flags & SYN:
                state["handshake_ack"] = True
            if payload > 0 or flags & (SYN | FIN):
                depth = state["depth"]
                # A reply may also answer the client's closing of another connection a round
                # trip before (as an FTP server confirms a transfer once its data connection is
                # closed).
                for when, closed in reversed(closes):
                    if stamp - when < 0.9 * rtt:
                        continue
                    if stamp - when <= 3 * rtt:
                        depth = max(depth, closed)
                    break
                arrivals.append((stamp, depth))
                state["own"] = max(state["own"] or 0, depth)
    first = segments[0][0] if segments else 0.0
    last = segments[-1][0] if segments else 0.0
    wire = max(up_bytes * 8 / (link["up"] * 1e6), down_bytes * 8 / (link["down"] * 1e6))
    return {"critical": critical, "total": waits, "connections": len(connections),
            "time_rtt": max(0.0, last - first - wire) / rtt}


def least_round_trips(protocol, files):
    """The least round trips for sending files (changed files other than the page) and then
    the page, with the explanation printed with the results."""
    if protocol == "sftp":
        # One connection with requests in flight: TCP 1, SSH version 1, key exchange 1, new keys
        # and service request 1, public key login 1, channel 1, subsystem 1, SFTP version 1;
        # one listing (OPENDIR, READDIR, READDIR to its end) 3; every file's OPEN at once 1, then
        # all WRITEs, CLOSEs and RENAMEs in flight 1; the page after them: OPEN 1, the rest 1.
        return 8 + 3 + (2 if files else 0) + 2
    login = 6 if protocol == "ftp" else 10
    listing = 3 if protocol == "ftp" else 4
    per_file = 5 if protocol == "ftp" else 6
    return login + listing + math.ceil(files / 3) * per_file + per_file


LEAST_TEXT = {
    "ftp": "FTP: 3 connections in parallel; login 6 (TCP, greeting, USER, PASS, TYPE I, CWD); "
           "one listing 3 (PASV, data connection, LIST); each changed file 5 (PASV, data "
           "connection, STOR to a temporary name, RNFR, RNTO), ceil(files/3) of them in a row; "
           "the page last, 5",
    "ftps": "FTPS: as FTP, with login 10 (+ AUTH TLS, TLS 1.3 handshake, PBSZ, PROT P), and the "
            "TLS handshake of each data connection (+1: listing 4, each file 6, the page 6)",
    "sftp": "SFTP: one connection, requests in flight; SSH login 8 (TCP, version, key exchange, "
            "new keys + service, public key, channel, subsystem, SFTP version); one listing 3; "
            "all files' OPENs 1, all WRITE/CLOSE/RENAMEs 1; the page after them 2",
}


# ---------------------------------------------------------------------------------------------
# The tools

class Driver:
    """The program's side, in the client namespace."""

    def __init__(self, binary, home, folder):
        env = dict(os.environ, HOME=home, TMPDIR=folder, SSH_AUTH_SOCK="")
        self.process = subprocess.Popen(in_ns(CLIENT_NS, [binary]), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=open(
                                            os.path.join(folder, "driver.log"), "ab"),
                                        text=True, env=env, start_new_session=True)

    def ask(self, *fields):
        self.process.stdin.write("\t".join(str(f) if f != "" else "-" for f in fields) + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if not answer.startswith("ok"):
            raise BenchError("driver, %s: %s" % (fields[0], answer or "no answer (it ended)"))
        return answer.split()[1:]

    def stop(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write("quit\n")
                self.process.stdin.flush()
                self.process.wait(10)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                kill_group(self.process)


def rclone_remote(protocol, keys, obscured):
    if protocol == "sftp":
        return (":sftp,host=%s,port=22,user=root,key_file=%s,known_hosts_file=%s:"
                % (SERVER_IP, keys["client_key"], keys["known_hosts"]))
    # writing_mdtm: vsftpd sets a file's time with MDTM, so that rclone compares times (without
    # it, rclone compares sizes only and misses a post file changed to the same size).
    # disable_tls13: rclone's own workaround for vsftpd, whose TLS 1.3 handshake Go's TLS
    # refuses ("tls: illegal parameter").
    tls = (",explicit_tls=true,no_check_certificate=true,disable_tls13=true"
           if protocol == "ftps" else "")
    return ":ftp,host=%s,port=%d,user=%s,pass=%s,writing_mdtm=true%s:" % (
        SERVER_IP, PORTS[protocol], FTP_USER, obscured, tls)


def tool_command(tool, protocol, source, target, keys, obscured):
    if tool == "rclone":
        # Three files at once, as the program's three connections.
        return ["rclone", "sync", "--config", "/dev/null", "--transfers", "3", "--retries", "1",
                "--exclude", "*" + PRIVATE_FILES, source,
                rclone_remote(protocol, keys, obscured) + target]
    # A transfer that breaks (vsftpd's TLS data connections now and then do) is retried as lftp
    # does by default, but a second after, not after its default half a minute.
    settings = ["set cmd:fail-exit yes", "set net:max-retries 3",
                "set net:reconnect-interval-base 1"]
    if protocol == "sftp":
        ssh = ("ssh -a -x -F /dev/null -i %s -o StrictHostKeyChecking=no "
               "-o UserKnownHostsFile=%s" % (keys["client_key"], keys["known_hosts"]))
        settings.append('set sftp:connect-program "%s"' % ssh)
        login, url = "root,", "sftp://" + SERVER_IP
    else:
        settings.append("set ftp:passive-mode on")
        if protocol == "ftps":
            # TLS 1.2: with TLS 1.3, vsftpd breaks lftp's data connections after their first
            # 16 KiB ("426 Failure reading network stream"), as rclone needs disable_tls13.
            settings += ["set ftp:ssl-force true", "set ftp:ssl-protect-data true",
                         "set ssl:verify-certificate no",
                         'set ssl:priority "NORMAL:-VERS-TLS1.3"']
        else:
            settings.append("set ftp:ssl-allow no")
        login, url = "%s,%s" % (FTP_USER, FTP_PASSWORD), "ftp://%s:%d" % (SERVER_IP,
                                                                          PORTS[protocol])
    mirror = "mirror -R --only-newer --parallel=3 -X *%s %s %s" % (PRIVATE_FILES, source, target)
    return ["lftp", "-u", login, "-e", "; ".join(settings + [mirror, "quit"]), url]


# ---------------------------------------------------------------------------------------------
# The benchmark

class Bench:
    def __init__(self, args, folder, driver, keys, root, ours, peers):
        self.args, self.folder, self.driver, self.keys = args, folder, driver, keys
        self.root, self.ours, self.peers = root, ours, peers
        self.obscured = run(["rclone", "obscure", FTP_PASSWORD]).stdout.strip()
        self.round = 0
        self.filled = set()
        self.first_bytes = {}
        self.capture_count = 0
        # results[(link, protocol, command)][tool] = list of (seconds, round trips)
        self.results = {}

    def source(self, tool):
        return self.ours if tool == "ours" else self.peers

    def run_tool(self, tool, link_name, protocol, command, target):
        """Runs one tool's command under tcpdump; its time and round trips."""
        self.capture_count += 1
        pcap = os.path.join(self.folder, "captures", "%03d-%s-%s-%s-%s.pcap" % (
            self.capture_count, link_name, protocol, command, tool))
        capture = Capture(pcap)
        try:
            if tool == "ours":
                if command == "post":
                    seconds = float(self.driver.ask("post", target, self.round)[0])
                else:
                    seconds = float(self.driver.ask("complete", target)[0])
            else:
                env = dict(os.environ, HOME=self.keys["home"])
                started = time.monotonic()
                result = subprocess.run(
                    in_ns(CLIENT_NS, tool_command(tool, protocol, self.source(tool), target,
                                                  self.keys, self.obscured)),
                    stdin=subprocess.DEVNULL, capture_output=True, text=True, env=env,
                    timeout=1800)
                seconds = time.monotonic() - started
                if result.returncode != 0:
                    raise BenchError("%s failed: %s%s" % (tool, result.stdout, result.stderr))
        finally:
            capture.stop()
        return seconds, round_trips(pcap, LINKS[link_name])

    def verify(self, tool, target):
        """The server's directory holds every file of the tool's source as it is."""
        source = self.source(tool)
        server = os.path.join(self.root, target)
        for folder, _, names in os.walk(source):
            for name in names:
                if name.endswith(PRIVATE_FILES):
                    continue
                local = os.path.join(folder, name)
                remote = os.path.join(server, os.path.relpath(local, source))
                if not os.path.exists(remote) or not filecmp.cmp(local, remote, shallow=False):
                    raise BenchError("%s: %s does not hold %s as the blog folder has it" % (
                        TOOL_NAMES[tool], target, os.path.relpath(local, source)))

    def age_stale_files(self, target):
        """lftp over FTP cannot set the times of what it sends, and takes a file for newer only
        when its time is clearly past the server's: a file changed within seconds of its last
        upload stays behind. The server's copies of the files that changed are dated two minutes
        before their local change, as if this round came two minutes after the last (as posts
        do, much later)."""
        for folder, _, names in os.walk(self.peers):
            for name in names:
                local = os.path.join(folder, name)
                remote = os.path.join(self.root, target, os.path.relpath(local, self.peers))
                if (not name.endswith(PRIVATE_FILES) and os.path.exists(remote)
                        and not filecmp.cmp(local, remote, shallow=False)):
                    when = os.path.getmtime(local) - 120
                    os.utime(remote, (when, when))

    def changed_files(self, source, target):
        """The files of the blog folder source that the server directory target lacks or holds
        otherwise, the page left out: the work that one command has to do."""
        changed = 0
        for folder, _, names in os.walk(source):
            for name in names:
                local = os.path.join(folder, name)
                relative = os.path.relpath(local, source)
                if name.endswith(PRIVATE_FILES) or relative == "index.htm":
                    continue
                remote = os.path.join(self.root, target, relative)
                if not os.path.exists(remote) or not filecmp.cmp(local, remote, shallow=False):
                    changed += 1
        return changed

    def record(self, key, tool, seconds, trips, least=None):
        self.results.setdefault(key, {}).setdefault(tool, []).append((seconds, trips, least))

    def targets(self, protocol):
        # The same directories over both links: the second link goes on from what the first
        # left, so that the blog goes up in full once per protocol.
        return {tool: "%s/%s" % (protocol, tool) for tool in self.args.tools}

    def first_upload(self, link_name, protocol, targets):
        """Fills the tools' directories: a timed first upload over the link when asked for
        (over the first link only); otherwise the reference tools' directories are copied on the
        server's disk (only the program needs its own upload, for its publish record)."""
        if protocol in self.filled:
            return
        self.filled.add(protocol)
        measured = "first" in self.args.commands
        self.first_bytes[protocol] = blog_bytes(self.ours)
        for tool, target in targets.items():
            path = os.path.join(self.root, target)
            os.makedirs(path)
            os.chmod(path, 0o777)
            if tool != "ours" and not measured:
                shutil.copytree(self.source(tool), path, dirs_exist_ok=True,
                                ignore=shutil.ignore_patterns("*" + PRIVATE_FILES))
                os.chmod(path, 0o777)  # copytree gave it the blog folder's mode
                # As if the anonymous FTP user had sent them, so that it may replace them.
                for folder, dirs, names in os.walk(path):
                    for d in dirs:
                        os.chmod(os.path.join(folder, d), 0o777)
                    for n in dirs + names:
                        if protocol != "sftp":
                            shutil.chown(os.path.join(folder, n), "ftp", "ftp")
                        # lftp does not set the times of what it sends over FTP: its files
                        # have the time they arrived, later than the blog folder's.
                        if protocol != "sftp" and tool == "lftp":
                            os.utime(os.path.join(folder, n))
                continue
            if not measured and tool == "ours":
                log("  filling the program's directory (not measured)")
            seconds, trips = self.run_tool(tool, link_name, protocol, "first", target)
            self.verify(tool, target)
            if measured:
                self.record((link_name, protocol, "first"), tool, seconds, trips)
                log("  first upload  %-42s %8.2f s  RT %4d, time/RTT %4.0f (%d connections)" % (
                    TOOL_NAMES[tool], seconds, trips["critical"], trips["time_rtt"],
                    trips["connections"]))

    def rounds(self, link_name, protocol, command, targets):
        for n in range(self.args.rounds):
            self.round += 1
            if command == "post":
                self.driver.ask("stage-post", self.round)
            else:
                self.driver.ask("new-files", self.round)
            if "lftp" in targets and protocol != "sftp":
                self.age_stale_files(targets["lftp"])
            # For UPLOAD POST, the peers' folder holds the post already (the program's folder
            # gets it when the command runs).
            source = self.peers if command == "post" else self.ours
            files = self.changed_files(source, targets["ours"]) if "ours" in targets else None
            least = least_round_trips(protocol, files) if files is not None else None
            # Rounds alternate which goes first.
            order = list(targets) if n % 2 == 0 else list(reversed(list(targets)))
            line = []
            for tool in order:
                seconds, trips = self.run_tool(tool, link_name, protocol, command,
                                               targets[tool])
                self.verify(tool, targets[tool])
                self.record((link_name, protocol, command), tool, seconds, trips, least)
                line.append("%s %.2f s / %d RT / %.0f t" % (tool, seconds, trips["critical"],
                                                           trips["time_rtt"]))
            log("  %-15s round %d: %s%s" % (COMMAND_NAMES[command], n + 1, ", ".join(line),
                                           "  (least %d RT for %d files + page)" % (least, files)
                                           if least is not None else ""))

    def run_link(self, cleanup, link_name, protocol):
        """One protocol over one link: the link and the servers made for it, the directories
        filled when this is the protocol's first link, the rounds."""
        link = LINKS[link_name]
        folder = os.path.join(self.folder, "%s-link-%s" % (protocol, link_name))
        log("%s, link %s ms round trip, %d Mbit/s up, %d Mbit/s down" % (
            protocol.upper(), link_name, link["up"], link["down"]))
        make_link(cleanup, folder, link)
        start_servers(cleanup, folder, self.root, self.keys)
        try:
            self.driver.ask("account", protocol, SERVER_IP, PORTS[protocol],
                            "root" if protocol == "sftp" else FTP_USER,
                            "" if protocol == "sftp" else FTP_PASSWORD,
                            self.keys["client_key"] if protocol == "sftp" else "",
                            self.keys["fingerprint"] if protocol == "ftps" else "")
            targets = self.targets(protocol)
            self.first_upload(link_name, protocol, targets)
            for command in ("complete", "post"):
                if command in self.args.commands:
                    self.rounds(link_name, protocol, command, targets)
        finally:
            for what in ("server sftp", "server ftps", "server ftp", "wire", "switch"):
                cleanup.undo(what)


def blog_bytes(folder):
    total = 0
    for path, _, names in os.walk(folder):
        total += sum(os.path.getsize(os.path.join(path, n)) for n in names
                     if not n.endswith(PRIVATE_FILES))
    return total


def report(bench):
    args = bench.args
    out = []
    out.append("")
    out.append("Times: the program's from its driver (the command alone); rclone's and lftp's of "
               "their processes. Medians over %d rounds; ratio = ours / best peer." % args.rounds)
    out.append("Round trips (RT): the critical path of the capture, median (round_trips() in "
               "publish_link.py):")
    out.append("  the client's sends are data, SYN, FIN and the handshake's last ACK; a send waited "
               "when its connection was silent for half a round trip or more, after data from the "
               "server. It is one deeper than the deepest data it may answer (its own "
               "connection's latest, and any that came within a tenth of a round trip before it); "
               "server data has the depth of its connection's last send, or of a FIN the client "
               "sent on another connection a round trip before. RT is the largest depth: waits "
               "of parallel connections that overlap count once.")
    out.append("time/RTT: the capture's time, first to last segment, less the bytes' time at "
               "the link's bandwidth, in round trips (slow start and late answers included).")
    out.append("Least RT for the same work, from the changed files (the page apart):")
    for protocol in args.protocols:
        out.append("  " + LEAST_TEXT[protocol])
    out.append("")
    for command in ("complete", "post"):
        if command not in args.commands:
            continue
        for (link_name, protocol, c), tools in bench.results.items():
            if c != command:
                continue
            out.append("%s, %s ms, %s:" % (COMMAND_NAMES[command], link_name, protocol.upper()))
            for tool, rows in tools.items():
                times = [r[0] for r in rows]
                out.append("  %-42s median %6.2f s  RT %5.1f  time/RTT %5.1f  (waits on all "
                           "connections %5.1f, %s connections)  rounds: %s" % (
                               TOOL_NAMES[tool], statistics.median(times),
                               statistics.median(r[1]["critical"] for r in rows),
                               statistics.median(r[1]["time_rtt"] for r in rows),
                               statistics.median(r[1]["total"] for r in rows),
                               int(statistics.median(r[1]["connections"] for r in rows)),
                               " ".join("%.2f" % t for t in times)))
    if "first" in args.commands:
        out.append("")
        out.append("First Upload Complete of the whole blog into an empty directory:")
        for (link_name, protocol, c), tools in bench.results.items():
            if c != "first":
                continue
            first_bytes = bench.first_bytes[protocol]
            floor = first_bytes * 8 / (LINKS[link_name]["up"] * 1e6)
            parts = ["%s %.2f s" % (tool, rows[0][0]) for tool, rows in tools.items()]
            text = "  %s ms %-4s (%.1f MB): %s; bandwidth floor %.2f s" % (
                link_name, protocol.upper(), first_bytes / 1e6, ", ".join(parts), floor)
            if "ours" in tools:
                ours = tools["ours"][0][0]
                peers = [rows[0][0] for tool, rows in tools.items() if tool != "ours"]
                text += "; ours / floor %.2f" % (ours / floor)
                if peers:
                    text += "; ours / best peer %.2f" % (ours / min(peers))
            out.append(text)

    # The summary in the form, with the round trips.
    out.append("")
    out.append("| link | protocol | Upload Complete | UPLOAD POST | best peer | ours / best | "
               "RT ours (UC / UP) | RT best peer (UC) | RT least (UC / UP) | "
               "time/RTT ours (UC / UP) |")
    out.append("|---|---|---|---|---|---|---|---|---|---|")
    keys = sorted({(l, p) for (l, p, _) in bench.results}, key=lambda k: (int(k[0]),
                                                                         PROTOCOLS.index(k[1])))
    for link_name, protocol in keys:
        cells = {}
        for command in ("complete", "post"):
            tools = bench.results.get((link_name, protocol, command), {})
            cells[command] = tools
        def median_time(command, tool):
            rows = cells[command].get(tool)
            return statistics.median(r[0] for r in rows) if rows else None
        def median_rt(command, tool):
            rows = cells[command].get(tool)
            return statistics.median(r[1]["critical"] for r in rows) if rows else None
        def median_time_rtt(command, tool):
            rows = cells[command].get(tool)
            return statistics.median(r[1]["time_rtt"] for r in rows) if rows else None

        def least(command):
            rows = cells[command].get("ours")
            return statistics.median(r[2] for r in rows) if rows and rows[0][2] else None
        peers = {}
        for command in ("complete", "post"):
            for tool in ("rclone", "lftp"):
                t = median_time(command, tool)
                if t is not None:
                    peers.setdefault(command, []).append((t, tool))
        best = {c: min(v) for c, v in peers.items()}

        def fmt(value, unit=" s"):
            if value is None:
                return "-"
            return "%.2f s" % value if unit else "%.0f" % value
        best_uc = best.get("complete") or best.get("post")
        best_text = "-" if not best_uc else "`%s` %.2f s" % (TOOL_NAMES[best_uc[1]], best_uc[0])
        ratios = []
        for command in ("complete", "post"):
            ours = median_time(command, "ours")
            ratios.append("-" if ours is None or command not in best else
                          "%.2f" % (ours / best[command][0]))
        best_rt = median_rt("complete", best["complete"][1]) if "complete" in best else None
        out.append("| %s ms | %s | %s | %s | %s | %s | %s / %s | %s | %s / %s | %s / %s |" % (
            link_name, protocol.upper(), fmt(median_time("complete", "ours")),
            fmt(median_time("post", "ours")), best_text, " / ".join(ratios),
            fmt(median_rt("complete", "ours"), ""), fmt(median_rt("post", "ours"), ""),
            fmt(best_rt, ""), fmt(least("complete"), ""), fmt(least("post"), ""),
            fmt(median_time_rtt("complete", "ours"), ""), fmt(median_time_rtt("post", "ours"),
                                                              "")))
    out.append("")
    out.append("(ours / best: Upload Complete / UPLOAD POST, each against the best peer of the "
               "same command; best peer shown for Upload Complete. RT: medians of the critical "
               "path.)")
    log("\n".join(out))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--links", default="40,120", help="40, 120 or both (default)")
    parser.add_argument("--protocols", default=",".join(PROTOCOLS))
    parser.add_argument("--commands", default=",".join(COMMANDS),
                        help="complete (Upload Complete of one new post), post (UPLOAD POST), "
                             "first (the first Upload Complete into an empty directory)")
    parser.add_argument("--tools", default=",".join(TOOLS), help="ours, rclone, lftp")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--driver", default=None,
                        help="bench_publish_link_driver (default: build-rel, then build)")
    parser.add_argument("--folder", default=None,
                        help="the run folder for logs and captures (default: a new one in /tmp)")
    args = parser.parse_args()
    for name, allowed in (("links", LINKS), ("protocols", PROTOCOLS), ("commands", COMMANDS),
                          ("tools", TOOLS)):
        values = [v for v in getattr(args, name).split(",") if v]
        bad = [v for v in values if v not in allowed]
        if bad or not values:
            parser.error("--%s: %s not among %s" % (name, ",".join(bad), ",".join(allowed)))
        setattr(args, name, values)
    if os.geteuid() != 0:
        parser.error("needs root (network namespaces, vsftpd, sshd)")
    here = os.path.dirname(os.path.abspath(__file__))
    source_root = os.path.dirname(os.path.dirname(here))
    driver_binary = args.driver
    if not driver_binary:
        for build in ("build-rel", "build"):
            candidate = os.path.join(source_root, build, "bench", "publish_link",
                                     "bench_publish_link_driver")
            if os.path.exists(candidate):
                driver_binary = candidate
                break
        else:
            parser.error("no bench_publish_link_driver built; give --driver")
    for tool in ("vde_switch", "wirefilter", "tcpdump", "rclone", "lftp", "openssl",
                 "ssh-keygen"):
        if not shutil.which(tool):
            parser.error("%s is missing (tools/install-deps)" % tool)

    folder = args.folder or tempfile.mkdtemp(prefix="ml-publish-link-")
    os.makedirs(os.path.join(folder, "captures"), exist_ok=True)
    os.chmod(folder, 0o755)
    log("run folder %s (server logs, captures)" % folder)
    log("driver %s" % driver_binary)
    started = time.monotonic()
    cleanup = Cleanup()

    def interrupted(number, _frame):
        raise KeyboardInterrupt("signal %d" % number)
    signal.signal(signal.SIGTERM, interrupted)
    try:
        make_namespaces(cleanup)
        keys = make_credentials(folder)
        root = os.path.join(folder, "srv")
        os.makedirs(root)
        os.chmod(root, 0o755)
        driver = Driver(driver_binary, keys["home"], folder)
        cleanup.add("driver", driver.stop)
        ours, peers = driver.ask("blog")
        ours, peers = ours.rstrip("/"), peers.rstrip("/")
        bench = Bench(args, folder, driver, keys, root, ours, peers)
        # Protocol by protocol, so that each protocol's rounds follow one another over both
        # links: the blog folder gains a post every round, which another protocol's directory
        # would have to catch up with first.
        for protocol in args.protocols:
            for link_name in args.links:
                bench.run_link(cleanup, link_name, protocol)
        report(bench)
        # The server's copies are not worth keeping after a run that verified them.
        shutil.rmtree(os.path.join(folder, "srv"), ignore_errors=True)
        log("as measured on %s, commit %s; %.0f s" % (
            datetime.now(timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
            run(["git", "-C", source_root, "rev-parse", "--short", "HEAD"],
                check=False).stdout.strip(), time.monotonic() - started))
        return 0
    except BenchError as error:
        print("FAILED: %s" % error, file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("interrupted", file=sys.stderr)
        return 130
    finally:
        cleanup.all()


if __name__ == "__main__":
    sys.exit(main())
