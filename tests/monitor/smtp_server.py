#!/usr/bin/python3
"""A real SMTP server for the notifier tests (Debian python3-aiosmtpd).

Listens on 127.0.0.1 (port 0 picks a free one), plain or with TLS from the start of the connection, optionally
requiring a login. Prints "PORT <n>" once it listens. Each message received is written to the output folder as
<n>.eml (the bytes as received) and <n>.json (envelope, and subject and body decoded by Python's own e-mail
reader, so that the tests do not read the mail back with the program's own code). Ends when its standard input
closes or on SIGTERM.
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
from email.header import decode_header

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def decoded_subject(msg):
    words = []
    raw = msg.get("Subject", "")
    for text, charset in decode_header(raw):
        if isinstance(text, str):
            text = text.encode("ascii")
        words.append({"hex": text.hex(), "charset": (charset or "").lower()})
    return words


class Saver:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    def write(self, name, data):
        tmp = os.path.join(self.folder, "." + name + ".tmp")
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, os.path.join(self.folder, name))

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        msg = message_from_bytes(envelope.content)
        info = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": (session.auth_data.login.decode("utf-8", "replace")
                      if isinstance(session.auth_data, LoginPassword) else None),
            "headers": {k: str(v) for k, v in msg.items()},
            "subject_words": decoded_subject(msg),
            "content_type": msg.get_content_type(),
            "charset": (msg.get_content_charset() or "").lower(),
            "transfer_encoding": msg.get("Content-Transfer-Encoding", ""),
            "body_hex": (msg.get_payload(decode=True) or b"").hex(),
        }
        # The message first: the tests wait for the .json file and then read both.
        self.write("%d.eml" % self.count, envelope.content)
        self.write("%d.json" % self.count, json.dumps(info, ensure_ascii=False).encode("utf-8"))
        return "250 OK"


def authenticator(user, password):
    def check(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == user.encode()
              and auth_data.password == password.encode())
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)
    return check


async def main():
    # The tests' server asks for a login without STARTTLS on purpose (the TLS case is TLS from the start).
    warnings.simplefilter("ignore")
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--out", required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--user")
    p.add_argument("--password")
    a = p.parse_args()

    context = None
    if a.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.cert, a.key)
    saver = Saver(a.out)
    kwargs = {"hostname": "scada-test-smtp", "auth_require_tls": False}
    if a.user:
        kwargs.update(authenticator=authenticator(a.user, a.password), auth_required=True)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(saver, **kwargs), host="127.0.0.1", port=a.port, ssl=context)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)

    stop = asyncio.Event()
    loop.add_signal_handler(signal.SIGTERM, stop.set)
    loop.add_reader(sys.stdin.fileno(), lambda: stop.set() if not sys.stdin.buffer.read1(4096) else None)
    await stop.wait()
    server.close()
    await server.wait_closed()


if __name__ == "__main__":
    asyncio.run(main())
