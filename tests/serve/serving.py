"""zt-chart --serve started for a test: on a free loopback port, its URL read from its first line,
ended with SIGTERM (its status checked) whatever the test did. Every wait has a deadline."""
import http.client
import os
import select
import signal
import subprocess
import time


class Server:
    def __init__(self, zt_chart, folder, *more, timeout=30):
        self.proc = subprocess.Popen(
            [zt_chart, "--serve", "--dir", folder, "--port", "0", *more],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        deadline = time.monotonic() + timeout
        line = b""
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.proc.stdout], [], [], left)[0]:
                self.proc.kill()
                raise RuntimeError("the server did not say its URL in time")
            chunk = os.read(self.proc.stdout.fileno(), 1)
            if not chunk:
                raise RuntimeError("the server ended: " + self.proc.stderr.read().decode())
            line += chunk
        self.line = line.decode()
        self.url = self.line.split(" at ")[1].split()[0]
        self.host, port = self.url.split("//")[1].rstrip("/").rsplit(":", 1)
        self.port = int(port)

    def get(self, target, method="GET", headers=None, timeout=60):
        """(status, headers as a dict of lower-case names, body bytes)."""
        conn = http.client.HTTPConnection(self.host, self.port, timeout=timeout)
        try:
            conn.request(method, target, headers=headers or {})
            answer = conn.getresponse()
            return answer.status, {k.lower(): v for k, v in answer.getheaders()}, answer.read()
        finally:
            conn.close()

    def stop(self, timeout=60):
        """Ends the server as Ctrl+C would; its exit status and standard error."""
        if self.proc.stderr.closed:
            return self.proc.returncode, ""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            status = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            status = None
        err = self.proc.stderr.read().decode()
        self.proc.stdout.close()
        self.proc.stderr.close()
        return status, err

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()
