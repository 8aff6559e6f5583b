#!/usr/bin/env python3
"""The secret scan finds a test password in the clear and in Base64 in what
the tests left behind, and lets the stored form stand where it belongs: in a
database (or a copy of one) and as the "Password" member of a packet."""
import base64
import importlib.util
import json
import os
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("secret_scan", os.path.join(HERE, "secret-scan.py"))
scan = importlib.util.module_from_spec(spec)
spec.loader.exec_module(scan)


def stored(password):
    return base64.b64encode(password.encode("gbk")).decode()


class SecretScanTest(unittest.TestCase):
    def run_scan(self, files):
        with tempfile.TemporaryDirectory() as root:
            for name, data in files.items():
                path = os.path.join(root, "Some.Test", name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(data)
            old = sys.stdout
            sys.stdout = open(os.devnull, "w")
            try:
                return self.main(root)
            finally:
                sys.stdout.close()
                sys.stdout = old

    @staticmethod
    def main(root):
        argv = sys.argv
        sys.argv = ["secret-scan.py", root]
        try:
            return scan.main()
        finally:
            sys.argv = argv

    def test_cases(self):
        packet = {"DataType": "AEMPDATA", "Data": {"ID": "7", "UserName": "李四", "Password": stored("pw 7")}}
        zipped = tempfile.SpooledTemporaryFile()
        with zipfile.ZipFile(zipped, "w") as z:
            z.writestr("log.txt", "saved " + stored("boss1"))
        zipped.seek(0)
        cases = [
            ("clear text in a log", {"VelLog.log": b"login boss1"}, 1),
            ("Base64 in a log line", {"VelLog.log": ("SQL Password='%s'" % stored("boss1")).encode()}, 1),
            ("Base64 of the UTF-8 bytes in settings", {"VelClient.ini": base64.b64encode("新密码".encode())}, 1),
            ("Base64 inside a zip", {"packet.zip": zipped.read()}, 1),
            ("Base64 in another packet member", {"M01_X_1.json": json.dumps({"Data": {"Remark": stored("pw 9")}}).encode()}, 1),
            ("the stored form of a packet", {"M01_AEMPDATA_7_1.json": json.dumps(packet).encode()}, 0),
            ("a copy of the database", {"data_20240101_auto.bak": b"SQLite format 3\x00" + stored("boss1").encode()}, 0),
            ("nothing of a password", {"VelLog.log": b"login ok"}, 0),
        ]
        for what, files, expected in cases:
            with self.subTest(what):
                self.assertEqual(self.run_scan(files), expected)


if __name__ == "__main__":
    unittest.main()
