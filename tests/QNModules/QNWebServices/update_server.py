#!/usr/bin/env python3
"""Stand-in for the publisher's update web service, for the tests only.

Listens on 127.0.0.1 (a free port, written to --port-file), answers every
POST from the scenario in a JSON file the test rewrites before each request, and
appends what it received to a log file (one JSON object per line), with its own
check of the field order and the salted SHA-1 hash, written independently of the
C++ code from the service's rules:

  hash = sha1("prod=..&pver=..&cat=..&arch=..&os=..&version=..&build=..&date=..&salt=<salt>")

Answers are signed with openssl (RSA PKCS#1 v1.5 over SHA-1 of the Base64 text).
The server stops by itself: after --lifetime seconds, or when its parent goes away.

Scenario keys:
  mode    "answer" (signed answer built from "doc"), "raw" (body "raw" as is),
          "hang" (accept, never answer until the client gives up), "drop" (close at once)
  status  HTTP status (default 200)
  doc     the data document (meta, upd) for mode "answer"
  key     private key PEM file that signs; salt: the hash salt
  tamper  "none", "sign" (flip the signature), "data" (change kdata after signing),
          "hash_upper" (hash in upper case), "sign_decoded" (sign the decoded data)
  data_extra / top  members merged into the answer's data object / top level
  check_request  when true, a request whose hash or field order is wrong gets
          {"error": 1, "error_txt": "Bad request hash"}
"""
import argparse
import base64
import hashlib
import http.server
import json
import os
import subprocess
import sys
import threading
import time
import urllib.parse

FIELD_ORDER = ["act", "prod", "pver", "token", "cat", "arch", "os", "osv",
               "version", "build", "date", "chan", "hash"]
HASHED = ["prod", "pver", "cat", "arch", "os", "version", "build", "date"]


def salted_hash(pairs, salt):
    text = "".join(f"{k}={v}&" for k, v in pairs) + "salt=" + salt
    return hashlib.sha1(text.encode("utf-8")).hexdigest()


def sign(text_bytes, key_file):
    out = subprocess.run(["openssl", "dgst", "-sha1", "-sign", key_file],
                         input=text_bytes, capture_output=True, check=True)
    return base64.b64encode(out.stdout).decode("ascii")


def build_answer(sc):
    salt = sc["salt"]
    doc = json.dumps(sc["doc"]).encode("utf-8")
    kdata = base64.b64encode(doc).decode("ascii")
    tamper = sc.get("tamper", "none")
    ksign = sign(doc if tamper == "sign_decoded" else kdata.encode("ascii"), sc["key"])
    if tamper == "sign":
        raw = bytearray(base64.b64decode(ksign))
        raw[len(raw) // 2] ^= 0x01
        ksign = base64.b64encode(bytes(raw)).decode("ascii")
    h = salted_hash([("kdata", kdata), ("ksign", ksign)], salt)
    if tamper == "data":
        # A changed character in the data after hashing and signing.
        kdata = ("B" if kdata[0] != "B" else "C") + kdata[1:]
        h = salted_hash([("kdata", kdata), ("ksign", ksign)], salt)  # hash matches, signature does not
    if tamper == "hash_upper":
        h = h.upper()
    answer = {"error": 0, "error_txt": "", "data": {"kdata": kdata, "ksign": ksign, "hash": h}}
    answer["data"].update(sc.get("data_extra", {}))
    answer.update(sc.get("top", {}))
    return answer


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8")
        pairs = urllib.parse.parse_qsl(body, keep_blank_values=True)
        names = [k for k, _ in pairs]
        values = dict(pairs)
        with open(self.server.scenario_file) as f:
            sc = json.load(f)
        expected = salted_hash([(k, values.get(k, "")) for k in HASHED], sc.get("salt", ""))
        entry = {"body": body, "names": names, "values": values,
                 "content_type": self.headers.get("Content-Type", ""),
                 "path": self.path,
                 "order_ok": names == FIELD_ORDER,
                 "hash_ok": values.get("hash") == expected, "expected_hash": expected}
        with open(self.server.log_file, "a") as f:
            f.write(json.dumps(entry) + "\n")

        mode = sc.get("mode", "answer")
        if mode == "hang":
            time.sleep(sc.get("hang_seconds", 20))
            return
        if mode == "drop":
            self.close_connection = True
            return
        if sc.get("check_request") and not (entry["order_ok"] and entry["hash_ok"]):
            payload = json.dumps({"error": 1, "error_txt": "Bad request hash"}).encode()
        elif mode == "raw":
            payload = sc.get("raw", "").encode("utf-8")
        else:
            payload = json.dumps(build_answer(sc)).encode("utf-8")
        self.send_response(sc.get("status", 200))
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scenario", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--port-file", required=True)
    ap.add_argument("--lifetime", type=float, default=120.0)
    args = ap.parse_args()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.scenario_file = args.scenario
    server.log_file = args.log
    parent = os.getppid()

    def watchdog():
        end = time.time() + args.lifetime
        while time.time() < end and os.getppid() == parent:
            time.sleep(0.2)
        os._exit(0)

    threading.Thread(target=watchdog, daemon=True).start()
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
