#!/usr/bin/python3
"""A PLC that answers Modbus RTU over UDP, as the site's station link calls it, and misbehaves when told to.

Python's standard library only, and no code shared with the program or with plcsim: its frames and CRC are its own.
Every holding word it serves encodes its own address and the PLC's clock second: (address % 1024) * 64 + second %
64, so that a word stored at the wrong address, or an old one, shows from its value alone. It serves function 03
(read holding words) and 06 (write one word, echoed; the value is not kept).

Each slave's reply can be held back (a delay in ms, or a schedule of delays over time), sent a second time some ms
after the first (a repeating radio, a gateway that retries), or never sent (a silent slave). Commands on standard
input or on the control port (one per line; SLAVE is a slave address or "*"):

    delay SLAVE MS[,MS2@SECONDS]   replies MS late; with ",MS2@SECONDS", MS2 late from SECONDS after the command on
    dup SLAVE MS|same|off          each reply sent again MS after it, or in the same datagram
    stray SLAVE MS|off             MS after each reply, the reply of as many words 600 on (a frame nobody asked for)
    silent SLAVE on|off            no reply at all
    stats                          requests and replies per slave since the last "stats reset"
    stats reset

It prints "udp PORT" (and "control PORT") once it listens, then "ready". Ends on SIGTERM, SIGINT or "quit".
"""
import argparse
import selectors
import signal
import socket
import sys
import time
import heapq


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def frame(payload):
    c = crc16(payload)
    return payload + bytes([c & 0xFF, c >> 8])


def word_value(address, now):
    return ((address % 1024) << 6) | (int(now) % 64)


class Slave:
    def __init__(self):
        self.delay_ms = 0
        self.later = None  # (ms, at) : from `at` (monotonic) on, replies `ms` late
        self.dup_ms = None  # "same": in the reply's datagram
        self.stray_ms = None
        self.silent = False
        self.requests = 0
        self.replies = 0

    def current_delay(self, mono):
        if self.later and mono >= self.later[1]:
            self.delay_ms = self.later[0]
            self.later = None
        return self.delay_ms


class Stub:
    def __init__(self, slaves):
        self.slaves = {s: Slave() for s in slaves}
        self.due = []  # (monotonic time, sequence, bytes, address)
        self.seq = 0
        self.stats_from = time.monotonic()

    def targets(self, text):
        if text == "*":
            return list(self.slaves.values())
        s = self.slaves.get(int(text))
        if s is None:
            raise ValueError("no slave " + text)
        return [s]

    def command(self, line):
        f = line.split()
        if not f:
            return None
        try:
            if f[0] == "delay" and len(f) == 3:
                first, _, later = f[2].partition(",")
                for s in self.targets(f[1]):
                    s.delay_ms = int(first)
                    s.later = None
                    if later:
                        ms, _, at = later.partition("@")
                        s.later = (int(ms), time.monotonic() + float(at))
                return "ok"
            if f[0] == "dup" and len(f) == 3:
                for s in self.targets(f[1]):
                    s.dup_ms = None if f[2] == "off" else "same" if f[2] == "same" else int(f[2])
                return "ok"
            if f[0] == "stray" and len(f) == 3:
                for s in self.targets(f[1]):
                    s.stray_ms = None if f[2] == "off" else int(f[2])
                return "ok"
            if f[0] == "silent" and len(f) == 3:
                for s in self.targets(f[1]):
                    s.silent = f[2] == "on"
                return "ok"
            if f[0] == "stats":
                now = time.monotonic()
                if len(f) == 2 and f[1] == "reset":
                    for s in self.slaves.values():
                        s.requests = s.replies = 0
                    self.stats_from = now
                    return "ok"
                span = now - self.stats_from
                parts = ["seconds %.1f" % span]
                for a, s in sorted(self.slaves.items()):
                    parts.append("slave %d requests %d replies %d rate %.2f" % (a, s.requests, s.replies,
                                                                               s.requests / span if span else 0))
                return " ; ".join(parts)
            if f[0] == "quit":
                raise SystemExit(0)
        except ValueError as e:
            return "err " + str(e)
        return ("err usage: delay SLAVE MS[,MS2@SECONDS] | dup SLAVE MS|same|off | stray SLAVE MS|off | "
                "silent SLAVE on|off | stats [reset]")

    def request(self, data, peer):
        if len(data) < 4 or crc16(data[:-2]) != data[-2] | (data[-1] << 8):
            return
        slave = self.slaves.get(data[0])
        if slave is None:
            return
        slave.requests += 1
        fn = data[1]
        stray = None
        if fn == 3 and len(data) == 8:
            first = (data[2] << 8) | data[3]
            count = (data[4] << 8) | data[5]
            if count < 1 or count > 125 or first + count > 2000:
                reply = bytes([data[0], 0x83, 2])
            else:
                now = time.time()
                read = lambda at: b"".join(word_value(at + i, now).to_bytes(2, "big") for i in range(count))
                reply = bytes([data[0], 3, 2 * count]) + read(first)
                stray = bytes([data[0], 3, 2 * count]) + read((first + 600) % (2000 - count))
        elif fn == 6 and len(data) == 8:
            reply = data[:6]
        else:
            reply = bytes([data[0], fn | 0x80, 1])
        if slave.silent:
            return
        mono = time.monotonic()
        out = frame(reply)
        at = mono + slave.current_delay(mono) / 1000.0
        self.schedule(at, out + out if slave.dup_ms == "same" else out, peer, slave)
        if slave.dup_ms is not None and slave.dup_ms != "same":
            self.schedule(at + slave.dup_ms / 1000.0, out, peer, None)
        if slave.stray_ms is not None and stray is not None:
            self.schedule(at + slave.stray_ms / 1000.0, frame(stray), peer, None)

    def schedule(self, at, data, peer, slave):
        self.seq += 1
        heapq.heappush(self.due, (at, self.seq, data, peer, slave))

    def send_due(self, sock):
        now = time.monotonic()
        while self.due and self.due[0][0] <= now:
            _, _, data, peer, slave = heapq.heappop(self.due)
            sock.sendto(data, peer)
            if slave is not None:
                slave.replies += 1

    def wait_s(self):
        if not self.due:
            return 0.5
        return max(0.0, self.due[0][0] - time.monotonic())


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--bind", default="127.0.0.1")
    p.add_argument("--udp", type=int, default=0)
    p.add_argument("--slaves", default="1")
    p.add_argument("--control", type=int, default=None, help="a loopback TCP port for commands (0: a free one)")
    a = p.parse_args()
    stub = Stub([int(s) for s in a.slaves.split(",")])
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))

    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind((a.bind, a.udp))
    udp.setblocking(False)
    sel = selectors.DefaultSelector()
    sel.register(udp, selectors.EVENT_READ, "udp")
    try:
        sel.register(sys.stdin, selectors.EVENT_READ, "stdin")
    except (PermissionError, ValueError, OSError):
        pass  # standard input is a file (/dev/null): commands come on the control port only
    print("udp %d" % udp.getsockname()[1], flush=True)
    if a.control is not None:
        ctl = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        ctl.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        ctl.bind(("127.0.0.1", a.control))
        ctl.listen(4)
        ctl.setblocking(False)
        sel.register(ctl, selectors.EVENT_READ, "listen")
        print("control %d" % ctl.getsockname()[1], flush=True)
    print("ready", flush=True)
    buffers = {}
    while True:
        for key, _ in sel.select(stub.wait_s()):
            if key.data == "udp":
                while True:
                    try:
                        data, peer = udp.recvfrom(2048)
                    except BlockingIOError:
                        break
                    stub.request(data, peer)
            elif key.data == "stdin":
                line = sys.stdin.readline()
                if not line:
                    sel.unregister(sys.stdin)
                    continue
                r = stub.command(line.strip())
                if r:
                    print(r, flush=True)
            elif key.data == "listen":
                conn, _ = key.fileobj.accept()
                conn.setblocking(False)
                sel.register(conn, selectors.EVENT_READ, "conn")
                buffers[conn] = b""
            else:
                conn = key.fileobj
                chunk = conn.recv(4096)
                if not chunk:
                    sel.unregister(conn)
                    conn.close()
                    buffers.pop(conn, None)
                    continue
                buffers[conn] += chunk
                while b"\n" in buffers[conn]:
                    line, _, buffers[conn] = buffers[conn].partition(b"\n")
                    r = stub.command(line.decode(errors="replace").strip())
                    if r:
                        conn.sendall(r.encode() + b"\n")
        stub.send_due(udp)


if __name__ == "__main__":
    main()
