#!/usr/bin/python3
"""A local SMTP server that keeps what it receives: the notifier's test fixture and the way to try the alarm mail.

Debian python3-aiosmtpd. Listens on 127.0.0.1 (port 0 picks a free one), plain or with TLS from the start of the
connection, optionally requiring a login. Prints "PORT <n>" once it listens. Each message received is written to
the output folder as <n>.eml (the bytes as received) and <n>.json (envelope, and subject and body decoded by
Python's own e-mail reader, so that the tests do not read the mail back with the program's own code); with
--print, its headers and text are also printed. Ends on SIGTERM or Ctrl+C, or, with --until-stdin-closes, when
its standard input closes.

It can also misbehave on purpose, as slow or strict servers do: --data-delay answers the end of a message only
after so many seconds, --data-never never answers it, --refuse answers it with 554, --close-without-reply closes
the connection instead of answering. A message counts as received only when the server says 250 to a client still
connected: a client that gives up before the answer has not handed it over. With --store-at-dot it counts as soon
as its end has arrived, before any answer, as servers that queue the message first and answer later do. Every
message offered and its fate is appended to events.log in the output folder ("DATA n <Message-ID>", then "STORED n"
when stored at the dot, then "ACCEPTED n", "REFUSED n", "ABANDONED n" or "CLOSED n"), so that a test can count the
attempts a server saw.
"""
import argparse
import asyncio
import json
import os
import signal
import ssl
import sys
import warnings
from email import message_from_bytes
from email.header import decode_header, make_header

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def subject_words(msg):
    words = []
    for text, charset in decode_header(msg.get("Subject", "")):
        if isinstance(text, str):
            text = text.encode("ascii")
        words.append({"hex": text.hex(), "charset": (charset or "").lower()})
    return words


def readable(msg):
    lines = []
    for name in ("From", "To", "Cc", "Subject", "Date"):
        if msg.get(name):
            lines.append("%s: %s" % (name, make_header(decode_header(msg.get(name)))))
    body = msg.get_payload(decode=True) or b""
    lines.append("")
    lines.append(body.decode(msg.get_content_charset() or "ascii", "replace").replace("\r\n", "\n"))
    return "\n".join(lines)


class Saver:
    def __init__(self, folder, echo, delay=0.0, never=False, refuse=False, at_dot=False, close=False):
        self.folder = folder
        self.echo = echo
        self.delay = delay
        self.never = never
        self.refuse = refuse
        self.at_dot = at_dot
        self.close = close
        self.count = 0
        self.offered = 0

    def event(self, text):
        with open(os.path.join(self.folder, "events.log"), "a") as f:
            f.write(text + "\n")

    def write(self, name, data):
        tmp = os.path.join(self.folder, "." + name + ".tmp")
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, os.path.join(self.folder, name))

    async def handle_DATA(self, server, session, envelope):
        self.offered += 1
        n = self.offered
        self.event("DATA %d %s" % (n, message_from_bytes(envelope.content).get("Message-ID", "")))
        if self.at_dot:
            self.store(session, envelope)
            self.event("STORED %d" % n)
        try:
            if self.delay:
                await asyncio.sleep(self.delay)
            if self.close:
                self.event("CLOSED %d" % n)
                server.transport.close()
            if self.never or self.close:
                await asyncio.Event().wait()
        except asyncio.CancelledError:
            # The client closed the connection before the answer (or the server did).
            if not self.close:
                self.event("ABANDONED %d" % n)
            raise
        if server.transport is None or server.transport.is_closing():
            self.event("ABANDONED %d" % n)
            return "421 closing"
        if self.refuse:
            self.event("REFUSED %d" % n)
            return "554 5.7.1 Message refused"
        self.event("ACCEPTED %d" % n)
        if not self.at_dot:
            self.store(session, envelope)
        return "250 OK"

    def store(self, session, envelope):
        self.count += 1
        msg = message_from_bytes(envelope.content)
        info = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": (session.auth_data.login.decode("utf-8", "replace")
                      if isinstance(session.auth_data, LoginPassword) else None),
            "headers": {k: str(v) for k, v in msg.items()},
            "subject_words": subject_words(msg),
            "content_type": msg.get_content_type(),
            "charset": (msg.get_content_charset() or "").lower(),
            "transfer_encoding": msg.get("Content-Transfer-Encoding", ""),
            "body_hex": (msg.get_payload(decode=True) or b"").hex(),
        }
        # The message first: the tests wait for the .json file and then read both.
        self.write("%d.eml" % self.count, envelope.content)
        self.write("%d.json" % self.count, json.dumps(info, ensure_ascii=False).encode("utf-8"))
        if self.echo:
            print("---------- mail %d, for %s ----------\n%s" % (self.count, ", ".join(envelope.rcpt_tos),
                                                                readable(msg)), flush=True)


def authenticator(user, password):
    def check(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == user.encode()
              and auth_data.password == password.encode())
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)
    return check


async def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--out", required=True, help="folder for the messages received")
    p.add_argument("--cert", help="certificate (PEM): TLS from the start of the connection")
    p.add_argument("--key", help="its private key (PEM)")
    p.add_argument("--user", help="require a login with this user name")
    p.add_argument("--password")
    p.add_argument("--print", dest="echo", action="store_true", help="print each mail received")
    p.add_argument("--data-delay", type=float, default=0.0, help="answer the end of a message after these seconds")
    p.add_argument("--data-never", action="store_true", help="never answer the end of a message")
    p.add_argument("--refuse", action="store_true", help="answer the end of a message with 554")
    p.add_argument("--store-at-dot", dest="at_dot", action="store_true",
                   help="keep a message as soon as its end arrives, before answering")
    p.add_argument("--close-without-reply", dest="close", action="store_true",
                   help="close the connection instead of answering the end of a message (after --data-delay)")
    p.add_argument("--until-stdin-closes", dest="stdin_ends", action="store_true",
                   help="also end when the standard input closes (a test's server ends with its test)")
    a = p.parse_args()
    # A login without STARTTLS is what the plain-connection case asks for; aiosmtpd warns about it.
    warnings.simplefilter("ignore")

    context = None
    if a.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.cert, a.key)
    os.makedirs(a.out, exist_ok=True)
    saver = Saver(a.out, a.echo, a.data_delay, a.data_never, a.refuse, a.at_dot, a.close)
    kwargs = {"hostname": "scada-smtp-sink", "auth_require_tls": False}
    if a.user:
        kwargs.update(authenticator=authenticator(a.user, a.password), auth_required=True)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(saver, **kwargs), host="127.0.0.1", port=a.port, ssl=context)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)

    stop = asyncio.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    if a.stdin_ends:
        loop.add_reader(sys.stdin.fileno(), lambda: stop.set() if not sys.stdin.buffer.read1(4096) else None)
    await stop.wait()
    server.close()
    await server.wait_closed()


if __name__ == "__main__":
    asyncio.run(main())
