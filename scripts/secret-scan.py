#!/usr/bin/env python3
"""The passwords the tests type or send must never stand in the clear in the
logs, settings files and packets the test programs left behind (collected
under VEL_SECRET_SCAN_DIR by every test's program folder). Zip archives
(packets, workbooks) are looked into; texts are searched as UTF-8, UTF-16LE
and GBK, and for the Base64 of those bytes, which gives a password back as
easily. The stored form (Base64 of the GBK bytes) belongs only in the
databases and their copies and as the "Password" member of an employee
packet, which peers read. Exit status 1 with the places when one is found."""
import base64
import os
import re
import sys
import zipfile

# Distinctive passwords the tests use (short ones such as "pw" or "1" would
# be found in ordinary words and numbers, short hex ones inside GUIDs).
PASSWORDS = ["boss1", "pw9", "pw 7", "pw 9", "p@ss word", "新密码", "secret"]


def forms(password):
    out = {password.encode("utf-8"), password.encode("utf-16-le")}
    try:
        out.add(password.encode("gbk"))
    except UnicodeEncodeError:
        pass
    return out


def encoded_forms(password):
    return {base64.b64encode(f) for f in forms(password)}


SQLITE_HEADER = b"SQLite format 3\x00"
# The member a packet carries the stored form in (UTF-8 JSON, any spacing).
PASSWORD_MEMBER = re.compile(rb'"Password"\s*:\s*"([A-Za-z0-9+/=]*)"')


def allowed_stored_forms(data):
    """The places of the Base64 forms that are where they belong."""
    if data.startswith(SQLITE_HEADER):
        return None  # a database or a copy of one: every stored form is its own
    return [m.span(1) for m in PASSWORD_MEMBER.finditer(data)]


def scan_bytes(data, where, found):
    for p in PASSWORDS:
        for f in forms(p):
            if f in data:
                found.append(f"{where}: {p!r}")
                break
    allowed = allowed_stored_forms(data)
    if allowed is None:
        return
    for p in PASSWORDS:
        for f in encoded_forms(p):
            start = data.find(f)
            while start >= 0:
                if not any(a <= start and start + len(f) <= b and b - a == len(f) for a, b in allowed):
                    found.append(f"{where}: Base64 of {p!r}")
                    break
                start = data.find(f, start + 1)
            else:
                continue
            break


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("VEL_SECRET_SCAN_DIR", "")
    if not root or not os.path.isdir(root):
        print(f"secret scan: nothing collected in {root!r}")
        return 0
    found, files = [], 0
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                data = f.read()
            files += 1
            if data[:2] == b"PK":
                # An archive that opens is searched entry by entry, names
                # included: its compressed bytes are no text, and three
                # letters of a password turn up in them by chance. Tests
                # leave damaged archives on purpose: those are searched whole.
                try:
                    with zipfile.ZipFile(path) as z:
                        for entry in z.namelist():
                            scan_bytes(entry.encode("utf-8", "replace"), f"{path}!name", found)
                            try:
                                scan_bytes(z.read(entry), f"{path}!{entry}", found)
                            except Exception:  # noqa: BLE001 - any damage
                                pass
                    continue
                except Exception:  # noqa: BLE001 - any damage
                    pass
            scan_bytes(data, path, found)
    print(f"secret scan: {files} files of {len(os.listdir(root))} tests searched")
    for line in found:
        print("password in the clear:", line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
