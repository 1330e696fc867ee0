#!/usr/bin/python3
"""Runs the installed program against plc_stub.py and reads what it serves, to audit the link's reply matching.

    link_audit.py --program FOLDER --site SITE_SOURCE --work DIR CASE [CASE...]

FOLDER holds an installed program (cmake --install BUILD --prefix FOLDER); SITE_SOURCE is the repository's site/.
For each case a fresh site is made in DIR (the site copied, the program installed over it, free ports for the stub,
the command server and the Modbus server), its station script replaced by one that reads blocks of 20 words at 0,
200 and 400 of each station (slaves 1, 2, 3 for stations 0, 1, 2) with a time-out of 500 ms. The program runs
offscreen with a runtime folder of its own; prompts go to its standard error.

Every second for the case's span the image is read through the command server (DUMPRD, each station's blocks) and
through the Modbus TCP server (the mapped words of station 0 in those blocks). A word is wrong when it is not 0 and
its value does not encode its own address (plc_stub.py's words do); at the end a word is current when its second is
at most CURRENT_S old. The stub's request counts give each station's poll rate.

Cases:
    late-then-fast  replies 2950 ms late for the first 12 s, then 100 ms
    late-450        replies 450 ms late throughout
    late-480-after  replies 1000 ms late for the first 10 s, then 480 ms
    dup             replies 100 ms late, each sent again 60 ms after it
    dup-same        each reply and its copy in one datagram
    stray-30        replies 100 ms late, each followed 30 ms later by another block's reply
    three-silent    three stations, the third silent
    two-silent      three stations, the second and third silent
    half            replies 250 ms late (half the time-out): the poll rate
"""
import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BLOCKS = (0, 200, 400)
WORDS = 20
TIMEOUT_MS = 500
CURRENT_S = 5
SPAN_S = 30

CASES = {
    # name: (stations, stub commands at start, timed commands [(seconds, command)])
    "late-then-fast": (1, ["delay * 2950"], [(12, "delay * 100")]),
    "late-450": (1, ["delay * 450"], []),
    "late-480-after": (1, ["delay * 1000"], [(10, "delay * 480")]),
    "dup": (1, ["delay * 100", "dup * 60"], []),
    "dup-same": (1, ["dup * same"], []),
    "stray-30": (1, ["delay * 100", "stray * 30"], []),
    "three-silent": (3, ["silent 3 on"], []),
    "two-silent": (3, ["silent 2 on", "silent 3 on"], []),
    "half": (1, ["delay * 250"], []),
}


def free_port(kind=socket.SOCK_STREAM):
    s = socket.socket(socket.AF_INET, kind)
    s.bind(("127.0.0.1", 0))
    p = s.getsockname()[1]
    s.close()
    return p


def script(stations):
    rows = ["//=; Audit: blocks of %d words at %s of each station, time-out %d ms." %
            (WORDS, ", ".join(map(str, BLOCKS)), TIMEOUT_MS), "Start=CODE2 INDCNTR_OFF SHIFT 0 ;"]
    for p in range(stations):
        slave = "%02X" % (p + 1)
        rows.append("P%d=PLC %d NOPLCENABLED GOTO K%d ;" % (p, p, p))
        for i, b in enumerate(BLOCKS):
            n = "%d%s" % (p, "abc"[i])
            rows += ["T%s=TIMEOUT %d GOTO E%d ;" % (n, TIMEOUT_MS, p),
                     "X%s=TX '%s' '03' '%04X' '%04X' MDBCRC ;" % (n, slave, b, WORDS),
                     "R%s=RX '%s' '03' '%02X' MSK$4A %d MDBCRC ;" % (n, slave, 2 * WORDS, WORDS),
                     "C%s=BUFTODUMP %d ;" % (n, b)]
        rows.append("K%d=LISTCOMAND ;" % p)
    rows.append("Loop=GOTO P0 ;")
    for p in range(stations):
        rows.append("E%d=MESSAGE 'PLC %d NO ANSWER' GOTO K%d ;" % (p, p, p))
    rows += ["SetWordDump=TIMEOUT 500 GOTO WrErr ;", "WW1=TX PAR_RR00 '06' PAR01 PAR02 MDBCRC ;",
             "WW2=RX PAR_RR00 '06' PAR01 PAR02 MDBCRC ;", "WW3=RET ;", "SetBitDump=NOP RET ;",
             "WrErr=MESSAGE 'WRITE NO ANSWER' RET ;", "Prot_End=NOP ;"]
    return ("\r\n".join(rows) + "\r\n").encode("cp1251")


def netconfig(original, stations):
    text = original.decode("cp1251")
    head, _, item = text.partition("[Item_1]")
    head = head.replace("ItemsCount=1", "ItemsCount=%d" % stations).replace("ConectCount=1",
                                                                             "ConectCount=%d" % stations)
    out = head
    for p in range(stations):
        it = "[Item_%d]" % (p + 1) + item.rstrip("\r\n") + "\r\n"
        if p:
            it = it.replace("nName=PLC_1", "nName=PLC_%d" % (p + 1)).replace("nNode=1", "nNode=%d" % (p + 1))
        out += it
    return out.encode("cp1251")


def set_keys(path, changes):
    """changes: {section: {key: value}}; keys replaced where they stand."""
    lines = open(path, "rb").read().decode("cp1251").splitlines()
    section = None
    for i, l in enumerate(lines):
        s = l.strip()
        if s.startswith("[") and s.endswith("]"):
            section = s[1:-1].upper()
            continue
        k, eq, _ = l.partition("=")
        if eq and section in changes and k.strip().upper() in changes[section]:
            lines[i] = "%s=%s" % (k.strip(), changes[section][k.strip().upper()])
    open(path, "wb").write(("\r\n".join(lines) + "\r\n").encode("cp1251"))


def mapped_words():
    """Station 0 words of the Modbus map (word -> register), from the site's map file."""
    import re
    data = open(os.path.join(ARGS.site, "TubPNU.sdb"), "rb").read()
    out = {}
    for p, w, bit, pnu in re.findall(rb"\[(\d)\](\d+)(\.\d+)?.{2}(\d+)", data):
        if p == b"0" and not bit:
            out[int(w)] = int(pnu)
    return out


class Line:
    def __init__(self, port):
        self.s = socket.create_connection(("127.0.0.1", port), timeout=5)
        self.buf = b""

    def ask(self, line):
        self.s.sendall(line.encode() + b"\r\n")
        while True:
            while b"\n" not in self.buf:
                chunk = self.s.recv(65536)
                if not chunk:
                    raise ConnectionError("closed")
                self.buf += chunk
            reply, _, self.buf = self.buf.partition(b"\n")
            reply = reply.strip().decode("cp1251")
            if reply.startswith(("DMRD_", "ERR", "NOCOMAND")):
                return reply


def dumprd(line, station, first, count):
    r = line.ask("MONITOR1 DUMPRD %d %d %d" % (station, first, count))
    if not r.startswith("DMRD_"):
        raise RuntimeError(r)
    body = r[5 + 12:]
    return [int(body[i:i + 4], 16) for i in range(0, 4 * count, 4)]


def modbus_read(sock, tid, register, count):
    pdu = bytes([3]) + (register - 1).to_bytes(2, "big") + count.to_bytes(2, "big")
    sock.sendall(tid.to_bytes(2, "big") + b"\0\0" + (len(pdu) + 1).to_bytes(2, "big") + b"\1" + pdu)
    head = b""
    while len(head) < 7:
        head += sock.recv(7 - len(head))
    n = int.from_bytes(head[4:6], "big") - 1
    body = b""
    while len(body) < n:
        body += sock.recv(n - len(body))
    if body[0] != 3:
        return None
    return [int.from_bytes(body[2 + 2 * i:4 + 2 * i], "big") for i in range(count)]


def check(word, value, now):
    """(wrong, age in seconds or None for a word never read)"""
    if value == 0:
        return False, None
    if value >> 6 != word % 1024:
        return True, None
    return False, (int(now) - (value & 63)) % 64


def run_case(name):
    stations, initial, timed = CASES[name]
    work = os.path.join(ARGS.work, name)
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(ARGS.site, work)
    shutil.copytree(ARGS.program, work, dirs_exist_ok=True)
    stub_port, cmd_port, mdb_port = free_port(socket.SOCK_DGRAM), free_port(), free_port()
    set_keys(os.path.join(work, "System/INI/PLCM.ini"),
             {"PLC_NET": {"PORT": str(stub_port)}, "TCP_SERVER": {"PORT": str(cmd_port)},
              "TCP_MDB_SERVER": {"PORT": str(mdb_port)}})
    proj = os.path.join(work, "System/Project")
    open(os.path.join(proj, "NETPROTOCOL.PRT"), "wb").write(script(stations))
    cfg = os.path.join(proj, "NETCONFIG.CFG")
    original = open(cfg, "rb").read()
    open(cfg, "wb").write(netconfig(original, stations))
    tree = os.path.join(proj, "NETCONFIG.tre")
    root = open(tree, "rb").read().splitlines()[0]
    open(tree, "wb").write(b"\r\n".join([root] + [b"\tPLC_%d" % (p + 1) for p in range(stations)]) + b"\r\n")
    subprocess.run([os.path.join(work, "scada-admin"), work], input=b"12345678\n", check=True,
                   stdout=subprocess.DEVNULL)

    stub = subprocess.Popen([sys.executable, os.path.join(HERE, "plc_stub.py"), "--udp", str(stub_port),
                             "--slaves", ",".join(str(p + 1) for p in range(stations))],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    runtime = tempfile.mkdtemp(prefix="audit-rt-")
    os.chmod(runtime, 0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, SCADA_PROMPTS="stderr", LC_ALL="ru_RU.UTF-8",
               QT_QPA_PLATFORM="offscreen:configfile=" + ARGS.screen)
    log = open(os.path.join(ARGS.work, name + ".log"), "w")
    prog = subprocess.Popen([os.path.join(work, "scada")], env=env, stdout=log, stderr=log,
                            start_new_session=True)
    try:
        while stub.stdout.readline().strip() != "ready":
            pass

        def stub_cmd(c):
            stub.stdin.write(c + "\n")
            return stub.stdout.readline().strip()

        for c in initial:
            stub_cmd(c)
        line = None
        for _ in range(600):
            try:
                line = Line(cmd_port)
                break
            except OSError:
                time.sleep(0.1)
        if line is None:
            raise RuntimeError("no command server")
        mdb = None
        for _ in range(100):
            try:
                mdb = socket.create_connection(("127.0.0.1", mdb_port), timeout=5)
                break
            except OSError:
                time.sleep(0.1)
        mapped = {w: r for w, r in mapped_words().items() if any(b <= w < b + WORDS for b in BLOCKS)}
        stub_cmd("stats reset")
        start = time.time()
        wrong_dumprd = wrong_modbus = 0
        read_dumprd = read_modbus = 0
        pending = list(timed)
        tid = 0
        last = {}
        while time.time() - start < ARGS.seconds:
            t = time.time() - start
            while pending and pending[0][0] <= t:
                stub_cmd(pending.pop(0)[1])
            now = time.time()
            for p in range(stations):
                for b in BLOCKS:
                    for i, v in enumerate(dumprd(line, p, b, WORDS)):
                        w, age = check(b + i, v, now)
                        read_dumprd += 1
                        wrong_dumprd += w
                        last[(p, b + i)] = age
            if mdb:
                for w, reg in mapped.items():
                    tid = (tid + 1) & 0xFFFF
                    r = modbus_read(mdb, tid, reg, 1)
                    if r:
                        bad, _ = check(w, r[0], now)
                        read_modbus += 1
                        wrong_modbus += bad
            time.sleep(max(0.0, 1.0 - (time.time() - now)))
        stats = stub_cmd("stats")
        silent = {"three-silent": [2], "two-silent": [1, 2]}.get(name, [])
        live = [p for p in range(stations) if p not in silent]
        stale = sum(1 for (p, w), age in last.items() if p in live and (age is None or age > CURRENT_S))
        print("%s: wrong words %d of %d (DUMPRD), %d of %d (Modbus, %d words mapped); not current at the end %d "
              "of %d; %s" % (name, wrong_dumprd, read_dumprd, wrong_modbus, read_modbus, len(mapped), stale,
                             len(live) * len(BLOCKS) * WORDS, stats), flush=True)
    finally:
        os.killpg(prog.pid, signal.SIGTERM)
        try:
            prog.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(prog.pid, signal.SIGKILL)
            prog.wait()
        stub.terminate()
        stub.wait()
        shutil.rmtree(runtime, ignore_errors=True)
        log.close()


def main():
    global ARGS
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--program", required=True)
    p.add_argument("--site", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--screen", required=True, help="the offscreen platform's screen file (1920x1080)")
    p.add_argument("--seconds", type=int, default=SPAN_S)
    p.add_argument("cases", nargs="+", choices=sorted(CASES))
    ARGS = p.parse_args()
    os.makedirs(ARGS.work, exist_ok=True)
    for c in ARGS.cases:
        run_case(c)


if __name__ == "__main__":
    main()
