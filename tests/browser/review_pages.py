#!/usr/bin/env python3
"""Opens qzcat's review pages in headless Chromium and checks, from the DOM
the browser built: a row for each key of the master in every edition's
page, the same colour for an argument on both sides of a key with two
arguments, the report block of key 111 lined up in the Japanese and Korean
editions, no console error, and that a catalog holding markup and a script
in its texts runs nothing. Keeps a screenshot of the Japanese page.

  review_pages.py QZCAT CATALOG_DIR WORK_DIR

Exits 77 (skipped) when Chromium is not installed. Talks to the browser over
the DevTools protocol with a WebSocket client of its own (the standard
library has none), so it needs nothing beyond Python and Chromium.
"""
import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request

SKIP = 77
KEYS = 167
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


class WebSocket:
    """A client of one DevTools endpoint: text frames out, masked as a
    client must; frames in, reassembled."""

    def __init__(self, port, path):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=60)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        response = b""
        while b"\r\n\r\n" not in response:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise RuntimeError("the browser closed the connection during the handshake")
            response += chunk
        head, self.pending = response.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise RuntimeError("no WebSocket upgrade: " + head.decode(errors="replace"))

    def _read(self, n):
        while len(self.pending) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("the browser closed the connection")
            self.pending += chunk
        data, self.pending = self.pending[:n], self.pending[n:]
        return data

    def send(self, text):
        payload = text.encode()
        mask = os.urandom(4)
        n = len(payload)
        if n < 126:
            header = struct.pack("!BB", 0x81, 0x80 | n)
        elif n < 65536:
            header = struct.pack("!BBH", 0x81, 0x80 | 126, n)
        else:
            header = struct.pack("!BBQ", 0x81, 0x80 | 127, n)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def receive(self):
        message = b""
        while True:
            first, second = self._read(2)
            opcode, n = first & 0x0F, second & 0x7F
            if n == 126:
                n = struct.unpack("!H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack("!Q", self._read(8))[0]
            if second & 0x80:
                mask = self._read(4)
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(self._read(n)))
            else:
                payload = self._read(n)
            if opcode == 8:
                raise RuntimeError("the browser closed the connection")
            if opcode == 9:  # ping
                continue
            message += payload
            if first & 0x80:
                return message.decode()


class Page:
    def __init__(self, ws):
        self.ws = ws
        self.next_id = 0
        self.events = []

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.receive())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            self.events.append(message)

    def wait_for(self, method, timeout=60):
        end = time.time() + timeout
        while time.time() < end:
            for i, event in enumerate(self.events):
                if event.get("method") == method:
                    del self.events[i]
                    return event
            self.events.append(json.loads(self.ws.receive()))
        raise RuntimeError("no " + method)

    def open(self, path):
        self.events.clear()
        self.call("Page.navigate", url="file://" + path)
        self.wait_for("Page.loadEventFired")

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError("the check itself failed: " + json.dumps(result["exceptionDetails"]))
        return result["result"].get("value")

    def console_errors(self):
        errors = []
        for e in self.events:
            method, params = e.get("method"), e.get("params", {})
            if method == "Runtime.exceptionThrown":
                errors.append(json.dumps(params.get("exceptionDetails", {}))[:300])
            elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                errors.append(json.dumps(params.get("args", []))[:300])
            elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
                errors.append(params["entry"].get("text", "")[:300])
        return errors


# What the checks read off the page, in the page's own terms.
PAGE_FACTS = r"""
(() => {
  const rows = [...document.querySelectorAll('#keys tbody tr[data-key]')].map(r => Number(r.dataset.key));
  const arg = (key, side, n) => document.querySelector(`#k${key} td.${side} .shown [data-arg="${n}"]`);
  const colour = e => e ? getComputedStyle(e).backgroundColor : null;
  const colours = {};
  for (const side of ['english', 'edition'])
    colours[side] = [1, 2].map(n => colour(arg(24, side, n)));
  // Key 111: the left edge of each argument in the edition's report block.
  const report = document.querySelector('#k111 td.edition pre.report');
  const lefts = {};
  if (report) for (const a of report.querySelectorAll('[data-arg]')) lefts[a.dataset.arg] = a.getBoundingClientRect().left;
  const ch = (() => {
    if (!report) return 0;
    const probe = document.createElement('span');
    probe.textContent = '0000000000';
    report.appendChild(probe);
    const w = probe.getBoundingClientRect().width / 10;
    probe.remove();
    return w;
  })();
  return {rows, colours, lefts, ch, scripts: document.scripts.length, title: document.title,
          images: document.images.length, figures: Object.fromEntries(
            [...document.querySelectorAll('[data-figure]')].map(e => [e.dataset.figure, e.textContent]))};
})()
"""


def hostile_catalog(catalog_dir, path):
    """The French catalog with markup, a script, quotes, an ampersand, a
    bidi control and a control byte in its texts, and an entry of another
    project whose msgctxt is markup."""
    with open(os.path.join(catalog_dir, "fr.po"), encoding="utf-8") as f:
        po = f.read()
    start = po.index('msgctxt "1090:3"')
    msgstr = po.index("msgstr ", start)
    end = po.index("\n\n", msgstr)
    po = (po[:msgstr] + 'msgstr "<script>document.title=\'ran\'</script></td></tr><img src=x '
          'onerror=\\"document.title=\'ran\'\\"> &amp; \\"quoted\\" \u202e reversed %s"' + po[end:])
    po += ('\nmsgctxt "<b>other</b><script>document.title=\'ran\'</script>"\nmsgid "x\\001y"\n'
           'msgstr "<iframe src=\\"https://example.invalid/\\"></iframe>"\n')
    with open(path, "w", encoding="utf-8") as f:
        f.write(po)


def main():
    qzcat, catalog_dir, work = sys.argv[1:4]
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("skipped: chromium is not installed (scripts/install-deps.sh browser installs it)")
        return SKIP
    os.makedirs(work, exist_ok=True)
    locales = []
    with open(os.path.join(catalog_dir, "editions.txt"), encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.lstrip().startswith("#"):
                locales.append(line.split("|")[0].strip())
    pages = {}
    for locale in locales:
        page = os.path.join(work, locale + ".html")
        run = subprocess.run([qzcat, "review", locale, "-o", page], capture_output=True, text=True)
        if run.returncode != 0:
            fail(f"qzcat review {locale} exited {run.returncode}: {run.stderr}")
            continue
        pages[locale] = page
    hostile = os.path.join(work, "fr.po")
    hostile_catalog(catalog_dir, hostile)
    hostile_page = os.path.join(work, "hostile.html")
    run = subprocess.run([qzcat, "review", hostile, "-o", hostile_page], capture_output=True, text=True)
    if run.returncode != 0:
        fail(f"qzcat review of the hostile catalog exited {run.returncode}: {run.stderr}")

    profile = tempfile.mkdtemp(prefix="qzlex-chromium-")
    command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--user-data-dir=" + profile, "--remote-debugging-port=0", "--window-size=1400,2000"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
    browser = subprocess.Popen(command + ["about:blank"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        port_file = os.path.join(profile, "DevToolsActivePort")
        for _ in range(300):
            if os.path.exists(port_file) and open(port_file).read().count("\n") >= 1:
                break
            time.sleep(0.1)
        port = int(open(port_file).read().split("\n")[0])
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
        target = next(t for t in targets if t.get("type") == "page")
        path = target["webSocketDebuggerUrl"].split(str(port), 1)[1]
        page = Page(WebSocket(port, path))
        page.call("Page.enable")
        page.call("Runtime.enable")
        page.call("Log.enable")

        for locale, file in pages.items():
            page.open(file)
            facts = page.evaluate(PAGE_FACTS)
            errors = page.console_errors()
            if errors:
                fail(f"{locale}: console errors: {errors}")
            if facts["rows"] != list(range(1, KEYS + 1)):
                fail(f"{locale}: the rows are not keys 1 to {KEYS}: {len(facts['rows'])} rows")
            en, ed = facts["colours"]["english"], facts["colours"]["edition"]
            if None in en or None in ed or en != ed or en[0] == en[1]:
                fail(f"{locale}: key 24's argument colours differ between the sides or between 1 and 2: {en} {ed}")
            if facts["scripts"] != 0:
                fail(f"{locale}: the page holds {facts['scripts']} scripts")
            if locale in ("ja", "ko"):
                lefts, ch = facts["lefts"], facts["ch"]
                # The file names of lines 2 and 3 of the report.
                if "2" not in lefts or "3" not in lefts or abs(lefts["2"] - lefts["3"]) > 0.5:
                    fail(f"{locale}: key 111's file names do not line up: {lefts}")
                # And the counts of the result lines, which line up among themselves.
                counts = [lefts.get(str(n)) for n in range(4, 9)]
                if None in counts or max(counts) - min(counts) > 0.5:
                    fail(f"{locale}: key 111's counts do not line up: {counts}")
                if ch <= 0:
                    fail(f"{locale}: no monospace column width in the report block")
            if locale == "ja":
                page.call("Emulation.setDeviceMetricsOverride", width=1400, height=2000, deviceScaleFactor=1,
                          mobile=False)
                shot = page.call("Page.captureScreenshot", format="png")
                with open(os.path.join(work, "ja.png"), "wb") as f:
                    f.write(base64.b64decode(shot["data"]))
                page.call("Emulation.clearDeviceMetricsOverride")
            print(f"{locale}: {len(facts['rows'])} rows, figures {facts['figures']}", flush=True)

        if os.path.exists(hostile_page):
            page.open(hostile_page)
            facts = page.evaluate(PAGE_FACTS)
            shown = page.evaluate("document.querySelector('#k3 td.edition .shown').textContent")
            other = page.evaluate("[...document.querySelectorAll('#keys tbody tr:not([data-key]) td.key')]"
                                  ".map(e => e.textContent).join(' ')")
            frames = page.evaluate("document.querySelectorAll('iframe, img, script, object, embed').length")
            errors = page.console_errors()
            if errors:
                fail(f"hostile catalog: console errors: {errors}")
            if facts["title"] == "ran" or facts["scripts"] != 0 or frames != 0:
                fail(f"hostile catalog: markup of the file became the page's: title {facts['title']!r}, "
                     f"{facts['scripts']} scripts, {frames} embedded elements")
            for expected in ("<script>document.title='ran'</script></td></tr><img src=x", "&amp;",
                             '"quoted"', "\\u{202E}"):
                if expected not in (shown or ""):
                    fail(f"hostile catalog: key 3 does not show {expected!r}: {shown!r}")
            if "<b>other</b><script>" not in (other or ""):
                fail(f"hostile catalog: the entry of another project does not show its msgctxt: {other!r}")
            if facts["rows"] != list(range(1, KEYS + 1)):
                fail("hostile catalog: the rows of the keys are not all there")
            diagnosed = page.evaluate("document.querySelector('#k3.diagnosed li.error') !== null")
            if facts["figures"].get("errors") in (None, "0") or not diagnosed:
                fail(f"hostile catalog: its errors are not shown at key 3: {facts['figures']}")
            print("hostile catalog: shown as text, nothing ran", flush=True)
    finally:
        browser.terminate()
        try:
            browser.wait(timeout=20)
        except subprocess.TimeoutExpired:
            browser.kill()
        shutil.rmtree(profile, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print(f"every page checked; the screenshot is {os.path.join(work, 'ja.png')}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
