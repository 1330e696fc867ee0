#!/usr/bin/env python3
"""Loopback clients opening and closing TCP connections as fast as they can, to load a machine the way a busy one
is loaded while the suite runs beside it (scripts/test): every connection takes an ephemeral port of its own, so the
clients churn through the ports that a test may have found free a moment earlier.

    bench/loopback_churn.py [--workers 4] [--duration 300]

The clients connect to a listener of this script's own on 127.0.0.1 (no one else's server is touched) and close
each connection at once. Prints its process id at start and, at the end (after --duration seconds, 0: until SIGINT
or SIGTERM to that id), how many connections were opened, as one line of text.
"""
import argparse
import multiprocessing
import os
import signal
import socket
import sys
import time


def worker():
    # A stop is the parent's to take: it ends the workers through `stop`.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGTERM, signal.SIG_IGN)


def serve(listener, stop):
    # Accepts and closes; the backlog never fills, so the clients never wait on it.
    worker()
    listener.settimeout(0.2)
    while not stop.is_set():
        try:
            conn, _ = listener.accept()
            conn.close()
        except socket.timeout:
            pass
        except OSError:
            time.sleep(0.01)


def churn(port, stop, count):
    worker()
    n = 0
    while not stop.is_set():
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            s.connect(("127.0.0.1", port))
            n += 1
        except OSError:
            time.sleep(0.001)  # out of ports for a moment: they come back as TIME_WAIT ends
        finally:
            s.close()
        if n % 1000 == 0:
            with count.get_lock():
                count.value += 1000
            n = 0
    with count.get_lock():
        count.value += n


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--workers", type=int, default=4, help="client processes (each adds about a core of load)")
    p.add_argument("--duration", type=float, default=300, help="seconds; 0 runs until SIGINT or SIGTERM")
    a = p.parse_args()

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4096)
    port = listener.getsockname()[1]
    stop = multiprocessing.Event()
    count = multiprocessing.Value("q", 0)
    procs = [multiprocessing.Process(target=serve, args=(listener, stop), daemon=True) for _ in range(2)]
    procs += [multiprocessing.Process(target=churn, args=(port, stop, count), daemon=True) for _ in range(a.workers)]
    # The handler only notes the stop: setting the event there could meet its lock held by the interrupted wait.
    stopping = []
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(1))
    signal.signal(signal.SIGINT, lambda *_: stopping.append(1))
    print("loopback churn: pid %d, %d clients on 127.0.0.1:%d" % (os.getpid(), a.workers, port), flush=True)
    for proc in procs:
        proc.start()
    started = time.monotonic()
    while not stopping and (a.duration <= 0 or time.monotonic() - started < a.duration):
        time.sleep(0.2)
    stop.set()
    for proc in procs:
        proc.join(5)
        if proc.is_alive():
            proc.terminate()
    took = time.monotonic() - started
    print("loopback churn: %d connections in %.0f s (%.0f a second)" % (count.value, took, count.value / took))
    return 0


if __name__ == "__main__":
    sys.exit(main())
