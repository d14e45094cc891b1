#!/usr/bin/env python3
"""Reference values for the update request's salted hash and the cache file names,
computed from the rules alone (hashlib, plain integer arithmetic).

Writes data/web_reference.csv: kind|input|expected
  hash:  input = fields as name=value pairs joined by "\\x1f", then "\\x1e" and the salt
  cache: input = build number + format code, expected = the cache file name
"""
import hashlib
import os

HASH_CASES = [
    ([("prod", "3283"), ("pver", "120"), ("cat", "VST3"), ("arch", "x64"), ("os", "linux"),
      ("version", "1.5.0"), ("build", "100001439"), ("date", "1765990000")], "test-salt-1"),
    ([("kdata", "eyJhIjoxfQ=="), ("ksign", "c2lnbmF0dXJl")], "test-salt-1"),
    ([("name", "a b&c=d"), ("x", "")], "s"),
    ([("u", "Gr\u00fc\u00dfe \u266b")], "salt+/=&"),
    ([], "only-salt"),
]

FORMATS = ["VST", "VST3", "AAX", "APP"]


def salted_hash(fields, salt):
    text = "".join(f"{k}={v}&" for k, v in fields) + "salt=" + salt
    return hashlib.sha1(text.encode("utf-8")).hexdigest()


def string_hash32(text):
    h = 0
    for c in text:
        h = (h * 31 + ord(c)) & 0xFFFFFFFF
    return h


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    os.makedirs(os.path.join(here, "data"), exist_ok=True)
    with open(os.path.join(here, "data", "web_reference.csv"), "w", encoding="utf-8", newline="\n") as f:
        for fields, salt in HASH_CASES:
            encoded = "\x1f".join(f"{k}={v}" for k, v in fields) + "\x1e" + salt
            f.write(f"hash|{encoded}|{salted_hash(fields, salt)}\n")
        for fmt in FORMATS:
            f.write(f"cache|100001439{fmt}|3283{string_hash32('100001439' + fmt):x}.upd\n")


if __name__ == "__main__":
    main()
