#!/usr/bin/env python3
"""zt-chart --serve over the demo family, as a browser and as an attacker reach it: the pages and
the JSON API, the headers of every answer, a table of hostile requests (each answered with its
status, the server still answering after all of them), slow clients, 1,000 connections opened
at once, a folder replaced by an import while charts are asked for (each answer from one family
or the other, never an error), and the end on SIGTERM with a request still being answered.

usage: serve_test.py ZT_SETUP ZT_CHART DATA_DIR"""
import json
import os
import resource
import selectors
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from serving import Server

ZT_SETUP, ZT_CHART, DATA = sys.argv[1:4]
SCRIPT = "<script>alert(1)</script>"

OTHER_FAMILY = """0 HEAD
1 CHAR UTF-8
0 @I1@ INDI
1 NAME Zacharias /Wendt/
1 BIRT
2 DATE 1800
1 DEAT
2 DATE 1870
0 TRLR
"""


def run(*args):
    done = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=120)
    if done.returncode != 0:
        raise AssertionError(f"{args}: {done.returncode} {done.stderr}")


def raw(server, data, timeout=20):
    """Sends bytes as they are; the status of the answer (0 when the server closed without one)."""
    with socket.create_connection((server.host, server.port), timeout=timeout) as s:
        s.sendall(data)
        answer = b""
        try:
            while b"\r\n" not in answer:
                chunk = s.recv(65536)
                if not chunk:
                    break
                answer += chunk
        except ConnectionResetError:
            pass
    return int(answer.split()[1]) if answer.startswith(b"HTTP/1.") else 0


class Served(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="zt-serve-")
        cls.folder = os.path.join(cls.tmp.name, "family")
        run(ZT_SETUP, cls.folder, "--quiet", "--import", os.path.join(DATA, "demo-family.ged"))
        cls.server = Server(ZT_CHART, cls.folder, "--request-timeout", "2")

    @classmethod
    def tearDownClass(cls):
        status, err = cls.server.stop()
        cls.tmp.cleanup()
        assert status == 0, f"the server ended with {status}: {err}"

    def get(self, target, **kw):
        return self.server.get(target, **kw)

    def assertSafeHeaders(self, headers, target):
        policy = headers.get("content-security-policy", "")
        self.assertIn("default-src 'none'", policy, target)
        self.assertNotIn("unsafe-inline", policy, target)
        self.assertEqual(headers.get("x-content-type-options"), "nosniff", target)
        self.assertEqual(headers.get("referrer-policy"), "no-referrer", target)

    def test_listens_on_the_loopback_and_names_the_folder_only(self):
        self.assertEqual(self.server.host, "127.0.0.1")
        status, headers, body = self.get("/")
        self.assertEqual(status, 200)
        self.assertIn(b"<code>family</code>", body)
        self.assertNotIn(self.tmp.name.encode(), body)
        self.assertSafeHeaders(headers, "/")

    def test_search_person_and_chart_in_json(self):
        status, headers, body = self.get("/api/search?q=M%C3%BCller")
        self.assertEqual(status, 200)
        self.assertEqual(headers["content-type"], "application/json")
        people = json.loads(body)["people"]
        anna = next(p for p in people if p["name"] == "Anna M\u00fcller")
        # Living: her dates are kept from the pages, as a web page of the chart keeps them.
        self.assertEqual((anna["born"], anna["died"]), ("", ""))
        status, _, body = self.get(f"/api/person?code={anna['code']}")
        self.assertEqual(status, 200)
        facts = json.loads(body)
        parents = {p["name"] for p in facts["parents"]}
        self.assertEqual(parents, {"\u00c9mile M\u00fcller", "Elisabeth Lef\u00e8vre"})
        father = next(p for p in facts["parents"] if p["name"].startswith("\u00c9mile"))
        status, _, body = self.get(f"/api/person?code={father['code']}")
        self.assertIn(anna["code"], [c["code"] for c in json.loads(body)["children"]])
        status, _, body = self.get(f"/api/chart?person={anna['code']}&rows=40")
        self.assertEqual(status, 200)
        chart = json.loads(body)
        self.assertIn("Anna M\u00fcller", json.dumps(chart, ensure_ascii=False))
        status, _, body = self.get("/api/search?q=nosuchname")
        self.assertEqual(json.loads(body)["people"], [])
        self.assertIn("nobody found", json.loads(body)["nobody"])

    def test_every_format_downloads_with_its_type(self):
        types = {"txt": "text/plain; charset=utf-8", "svg": "image/svg+xml",
                 "pdf": "application/pdf", "png": "image/png", "csv": "text/csv; charset=utf-8",
                 "json": "application/json"}
        starts = {"pdf": b"%PDF", "png": b"\x89PNG", "svg": b"<?xml"}
        for fmt, media in types.items():
            status, headers, body = self.get(f"/chart?person=112&format={fmt}")
            self.assertEqual((status, headers["content-type"]), (200, media), fmt)
            self.assertIn(f'filename="chart-112.{fmt}"', headers["content-disposition"], fmt)
            self.assertTrue(body.startswith(starts.get(fmt, b"")), fmt)
            self.assertSafeHeaders(headers, fmt)

    def test_chart_page_runs_only_its_own_blocks(self):
        status, headers, body = self.get("/chart?person=112")
        self.assertEqual(status, 200)
        self.assertSafeHeaders(headers, "/chart")
        self.assertIn("'sha256-", headers["content-security-policy"])
        self.assertIn(b'src="/static/serve.js"', body)
        status, headers, body = self.get("/chart?person=112", method="HEAD")
        self.assertEqual((status, body), (200, b""))

    def test_hostile_requests(self):
        long_value = "x" * 9000
        table = [
            # target, extra headers, the statuses that will do
            ("/../../../../etc/passwd", {}, {400, 404}),
            ("/static/..%2f..%2f..%2fetc%2fpasswd", {}, {400, 404}),
            ("/%2e%2e/%2e%2e/etc/passwd", {}, {400, 404}),
            ("/static/%2e%2e%5cserve.css", {}, {400, 404}),
            ("/chart?person=1&o=/tmp/x.svg", {}, {400}),
            ("/chart?person=1&events=/etc/passwd", {}, {400}),
            ("/chart?person=1&dir=/", {}, {400}),
            ("/chart?person=1&print=", {}, {400}),
            ("/chart?person=999999999", {}, {404}),
            ("/chart?person=300000", {}, {404}),
            ("/api/person?code=300000", {}, {404}),
            ("/api/person?code=0", {}, {400}),
            ("/api/person?code=99999999999999999999", {}, {400}),
            ("/api/person?code=-1", {}, {400}),
            ("/chart?person=1&rows=5000", {}, {400}),
            ("/search?q=%FF%FE", {}, {400}),
            ("/chart?person=%C3%28", {}, {400}),
            ("/search?q=%zz%4", {}, {200, 400}),
            ("/search?q=%00", {}, {400}),
            ("/chart?person=1&" + "x" * 9000 + "=1", {}, {414}),
            ("/search?q=" + long_value, {}, {414}),
            ("/", {"Host": "evil.example"}, {403}),
            ("/", {"Host": "127.0.0.1.evil.example:80"}, {403}),
            ("/", {"X-Big": "y" * 9000}, {400, 431}),
            ("/", {f"X-Many-{i}": "z" * 900 for i in range(30)}, {431}),
            ("/nosuchpage", {}, {404}),
            ("/", {"Content-Length": "10"}, {413}),
        ]
        for target, headers, statuses in table:
            status = 0
            try:
                status, answer_headers, body = self.get(target, headers=headers)
            except (ConnectionError, OSError):
                pass
            self.assertIn(status, statuses, target[:80])
            if status:
                self.assertNotIn(b"root:", body, target[:80])
        self.assertIn(self.get("/chart?person=1", method="POST")[0], {405})
        self.assertIn(raw(self.server, b"BREW / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"), {400, 405})
        self.assertIn(raw(self.server, b"GET / HTTP/1.0\r\n\r\n"), {403})
        self.assertIn(raw(self.server, b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n"),
                      {0, 400})
        self.assertEqual(self.get("/")[0], 200)

    def test_script_in_every_parameter_is_only_ever_text(self):
        from urllib.parse import quote
        names = ["person", "style", "scale", "format", "paper", "width", "encoding", "rows",
                 "mark-year", "dpi", "numbers", "first", SCRIPT]
        for name in names:
            first = "" if name == "person" else "person=112&"
            for target in (f"/chart?{first}{quote(name)}={quote(SCRIPT)}",
                           f"/api/chart?{first}{quote(name)}={quote(SCRIPT)}"):
                status, headers, body = self.get(target)
                self.assertEqual(status, 400 if name != "person" else 404, target)
                self.assertNotIn(b"<script>alert", body, target)
        for target in (f"/search?q={quote(SCRIPT)}", f"/api/search?q={quote(SCRIPT)}",
                       f"/person?code={quote(SCRIPT)}", f"/search?{quote(SCRIPT)}=1"):
            status, headers, body = self.get(target)
            self.assertIn(status, {200, 400}, target)
            self.assertNotIn(b"<script>alert", body, target)
            self.assertSafeHeaders(headers, target)

    def test_slow_clients_are_dropped_and_others_served(self):
        slow = [socket.create_connection((self.server.host, self.server.port), timeout=30)
                for _ in range(8)]
        try:
            for s in slow:
                s.sendall(b"GET /chart?person=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ")
            self.assertEqual(self.get("/api/search?q=1", timeout=20)[0], 200)
            # Silent for more than --request-timeout: each is closed, at most with a 400.
            for s in slow:
                s.settimeout(30)
                answer = s.recv(100)
                self.assertTrue(answer == b"" or answer.startswith(b"HTTP/1.1 400 "), answer)
        finally:
            for s in slow:
                s.close()

    def test_a_thousand_connections_at_once(self):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        if soft < 1200:
            resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 4096), hard))
        request = b"GET /api/search?q=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"
        sel = selectors.DefaultSelector()
        socks = []
        for _ in range(1000):
            s = socket.socket()
            s.setblocking(False)
            s.connect_ex((self.server.host, self.server.port))
            socks.append(s)
            sel.register(s, selectors.EVENT_WRITE, [b"", False])
        statuses = []
        deadline = time.monotonic() + 90
        open_count = len(socks)
        while open_count and time.monotonic() < deadline:
            for key, events in sel.select(timeout=1):
                s, state = key.fileobj, key.data
                if events & selectors.EVENT_WRITE and not state[1]:
                    try:
                        s.sendall(request)
                    except (BlockingIOError, OSError):
                        continue
                    state[1] = True
                    sel.modify(s, selectors.EVENT_READ, state)
                    continue
                try:
                    chunk = s.recv(65536)
                except BlockingIOError:
                    continue
                except OSError:
                    chunk = b""
                state[0] += chunk
                if not chunk:
                    statuses.append(int(state[0].split()[1]) if state[0].startswith(b"HTTP/")
                                    else 0)
                    sel.unregister(s)
                    s.close()
                    open_count -= 1
        for s in socks:
            s.close()
        self.assertEqual(open_count, 0, "connections still waiting at the deadline")
        self.assertEqual(len(statuses), 1000)
        self.assertLessEqual(set(statuses), {200, 503}, sorted(set(statuses)))
        self.assertGreater(statuses.count(200), 0)
        self.assertEqual(self.get("/api/search?q=1")[0], 200)


class Living(unittest.TestCase):
    def test_the_servers_living_mode_holds_for_the_search_and_the_details(self):
        with tempfile.TemporaryDirectory(prefix="zt-serve-") as tmp:
            folder = os.path.join(tmp, "family")
            run(ZT_SETUP, folder, "--quiet", "--import", os.path.join(DATA, "demo-family.ged"))
            with Server(ZT_CHART, folder) as server:
                for target in ("/person?code=112", "/api/person?code=112",
                               "/search?q=Anna+M%C3%BCller", "/chart?person=112",
                               "/chart?person=112&format=svg"):
                    status, _, body = server.get(target)
                    self.assertEqual(status, 200, target)
                    self.assertNotIn(b"1952", body, target)
            with Server(ZT_CHART, folder, "--living", "full") as server:
                status, _, body = server.get("/api/person?code=112")
                self.assertEqual(json.loads(body)["person"]["born"], "11 DEC 1952")
                status, _, body = server.get("/chart?person=112&living=hide&format=csv")
                self.assertIn(b"1952", body)  # a request cannot undo the server's mode
            with Server(ZT_CHART, folder, "--living", "hide") as server:
                self.assertEqual(server.get("/api/person?code=112")[0], 404)
                status, _, body = server.get("/api/search?q=M%C3%BCller")
                names = [p["name"] for p in json.loads(body)["people"]]
                self.assertNotIn("Anna M\u00fcller", names)
                self.assertIn("Jean M\u00fcller", names)


class Changed(unittest.TestCase):
    def test_a_folder_replaced_while_serving_is_seen_whole(self):
        with tempfile.TemporaryDirectory(prefix="zt-serve-") as tmp:
            folder = os.path.join(tmp, "family")
            other = os.path.join(tmp, "other.ged")
            with open(other, "w", encoding="utf-8") as f:
                f.write(OTHER_FAMILY)
            run(ZT_SETUP, folder, "--quiet", "--import", os.path.join(DATA, "demo-family.ged"))
            with Server(ZT_CHART, folder) as server:
                target = "/api/chart?person=1&rows=30"
                status, _, before = server.get(target)
                self.assertEqual(status, 200)
                seen, stop = [], threading.Event()

                def ask():
                    while not stop.is_set():
                        seen.append(server.get(target)[::2])

                askers = [threading.Thread(target=ask) for _ in range(3)]
                for t in askers:
                    t.start()
                try:
                    for gedcom in (other, os.path.join(DATA, "demo-family.ged"), other):
                        run(ZT_SETUP, folder, "--quiet", "--replace", "--import", gedcom)
                finally:
                    stop.set()
                    for t in askers:
                        t.join(timeout=120)
                status, _, after = server.get(target)
                self.assertEqual(status, 200)
                self.assertNotEqual(before, after)
                self.assertIn(b"Wendt", after)
                self.assertGreater(len(seen), 3)
                for status, body in seen:
                    self.assertEqual(status, 200, body[:200])
                    self.assertIn(body, (before, after))
                status, err = server.stop()
                self.assertEqual(status, 0, err)


class Ending(unittest.TestCase):
    def test_sigterm_ends_cleanly_after_the_answer_being_sent(self):
        with tempfile.TemporaryDirectory(prefix="zt-serve-") as tmp:
            folder = os.path.join(tmp, "family")
            run(ZT_SETUP, folder, "--quiet", "--import", os.path.join(DATA, "demo-family.ged"))
            server = Server(ZT_CHART, folder)
            got = {}

            def ask():
                got["answer"] = server.get("/chart?person=1&format=pdf")

            asker = threading.Thread(target=ask)
            asker.start()
            time.sleep(0.05)
            status, err = server.stop()
            asker.join(timeout=60)
            self.assertEqual(status, 0, err)
            # Either answered whole before the end, or never taken.
            if "answer" in got:
                code, headers, body = got["answer"]
                self.assertEqual(code, 200)
                self.assertEqual(len(body), int(headers["content-length"]))
                self.assertTrue(body.startswith(b"%PDF") and body.rstrip().endswith(b"%%EOF"))

    def test_not_a_working_folder_fails_at_once(self):
        with tempfile.TemporaryDirectory(prefix="zt-serve-") as tmp:
            done = subprocess.run([ZT_CHART, "--serve", "--dir", tmp, "--port", "0"],
                                  capture_output=True, text=True, timeout=60)
            self.assertEqual(done.returncode, 1)
            self.assertIn("is not a working folder", done.stderr)

    def test_beyond_the_loopback_warns(self):
        done = subprocess.run([ZT_CHART, "--serve", "--listen", "0.0.0.0", "--dir", "/nonesuch"],
                              capture_output=True, text=True, timeout=60)
        self.assertIn("anyone who can reach it can read the family", done.stderr)
        self.assertNotEqual(done.returncode, 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
