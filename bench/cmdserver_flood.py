#!/usr/bin/env python3
"""A known client polling the command server of a running program while other connections crowd it out.

    bench/cmdserver_flood.py --port PORT [--client MONITOR1] [--junk 40] [--flood 200] [--poll 5] [--duration 120]
                             [--per-request] [--flood-says junk|nothing]

The poller sends "<client> DUMPRD 0 0 1" every --poll seconds, on one connection that it keeps (or, with
--per-request, on a new connection each time), and counts a request answered when its DMRD_ reply comes within
--reply-timeout seconds. Meanwhile --junk connections send a junk line every --junk-every seconds, and --flood
connections are opened and, whenever the server closes one, opened again at once; each says one junk line or
nothing. Prints the poller's answered share and what the crowd saw, as one line of text each.
"""
import argparse
import multiprocessing
import selectors
import socket
import sys
import time


def crowd(host, port, junk, flood, junk_every, flood_says, stop_at, result):
    sel = selectors.DefaultSelector()
    opened = closed = lines = 0
    due = {}  # socket -> when its next junk line is due (junk connections only)

    def open_one(kind):
        nonlocal opened
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setblocking(False)
        try:
            s.connect_ex((host, port))
        except OSError:
            s.close()
            return False
        sel.register(s, selectors.EVENT_READ, kind)
        opened += 1
        if kind == "junk":
            due[s] = time.monotonic()  # a junk line at once, then one every junk_every
        elif flood_says == "junk":
            try:
                s.send(b"xx yy zz\r\n")
            except OSError:
                pass
        return True

    def close_one(s, kind):
        nonlocal closed
        sel.unregister(s)
        due.pop(s, None)
        s.close()
        closed += 1
        open_one(kind)

    for _ in range(junk):
        open_one("junk")
    for _ in range(flood):
        open_one("flood")
    while time.monotonic() < stop_at:
        for key, _ in sel.select(timeout=0.05):
            s = key.fileobj
            try:
                data = s.recv(65536)
            except (BlockingIOError, InterruptedError):
                continue
            except OSError:
                data = b""
            if not data:
                close_one(s, key.data)
        now = time.monotonic()
        for s, t in list(due.items()):
            if t <= now:
                try:
                    s.send(b"junk line %d\r\n" % lines)
                    lines += 1
                    due[s] = now + junk_every
                except OSError:
                    pass  # not connected yet: the next turn
    result.put((opened, closed, lines))


def read_line(s, buf, deadline):
    while b"\n" not in buf:
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError()
        s.settimeout(left)
        data = s.recv(65536)
        if not data:
            raise ConnectionError("closed")
        buf += data
    line, _, rest = buf.partition(b"\n")
    return line.rstrip(b"\r"), rest


def poll(args, stop_at):
    asked = answered = dropped = timeouts = refused = 0
    lost = []  # the numbers of the requests not answered
    s, buf = None, b""
    request = args.client.encode() + b" DUMPRD 0 0 1\r\n"
    next_at = time.monotonic()
    while next_at < stop_at:
        time.sleep(max(0.0, next_at - time.monotonic()))
        next_at += args.poll
        asked += 1
        try:
            if s is None:
                s = socket.create_connection((args.host, args.port), timeout=args.reply_timeout)
                buf = b""
                greeting, buf = read_line(s, buf, time.monotonic() + args.reply_timeout)
            s.sendall(request)
            deadline = time.monotonic() + args.reply_timeout
            while True:
                line, buf = read_line(s, buf, deadline)
                if line.startswith(b"DMRD_"):
                    answered += 1
                    break
        except TimeoutError:
            timeouts += 1
            lost.append(asked)
            s.close()
            s = None
        except ConnectionRefusedError:
            refused += 1
            lost.append(asked)
            s = None
        except OSError:
            dropped += 1
            lost.append(asked)
            if s is not None:
                s.close()
            s = None
        if args.per_request and s is not None:
            s.close()
            s = None
    if s is not None:
        s.close()
    return asked, answered, dropped, timeouts, refused, lost


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--client", default="MONITOR1")
    p.add_argument("--junk", type=int, default=40)
    p.add_argument("--junk-every", type=float, default=0.5)
    p.add_argument("--flood", type=int, default=200)
    p.add_argument("--flood-says", choices=("junk", "nothing"), default="junk")
    p.add_argument("--poll", type=float, default=5.0)
    p.add_argument("--reply-timeout", type=float, default=4.0)
    p.add_argument("--duration", type=float, default=120.0)
    p.add_argument("--per-request", action="store_true")
    args = p.parse_args()

    start = time.monotonic()
    stop_at = start + args.duration
    result = multiprocessing.Queue()
    worker = multiprocessing.Process(target=crowd, args=(args.host, args.port, args.junk, args.flood,
                                                         args.junk_every, args.flood_says, stop_at + 1, result))
    worker.start()
    time.sleep(1.0)  # the crowd is in before the first poll
    asked, answered, dropped, timeouts, refused, lost = poll(args, stop_at)
    opened, closed, lines = result.get()
    worker.join()
    share = answered / asked if asked else 0.0
    print("poller %s every %.1f s%s: answered %d of %d (%.1f%%); dropped %d, no reply %d, refused %d%s"
          % (args.client, args.poll, " (a connection a request)" if args.per_request else "", answered, asked,
             100 * share, dropped, timeouts, refused, " (requests %s)" % lost if lost else ""))
    print("crowd: %d junk + %d flood connections, %d opened, %d closed by the server, %d junk lines sent"
          % (args.junk, args.flood, opened, closed, lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
