#!/usr/bin/env python3
"""Local map tile server for tests (loopback only, standard library only).

Tiles: GET [/MODE...]/{z}/{x}/{y}.png or .jpg gives a generated 256 x 256 tile
whose colour and digits show z/x/y. MODE prefixes change the answer:
  /alpha     RGBA PNG, transparent left half (colours still stored)
  /status500 status 500 with an HTML body
  /empty     status 200 with an empty body
  /404png    status 404 carrying a PNG tile
  /exact4m   a PNG padded to exactly 4194304 bytes
  /over4m    a PNG padded to 4194305 bytes
  /truncated Content-Length larger than what is sent, then the connection closes
  /slow/MS   waits MS milliseconds first
  /silent    accepts the request and never answers (until the client leaves)
  /trickle   sends the answer one byte per second
  /big1024   a 1024 x 1024 PNG tile in the tile's colour (4 MiB decoded)
Every tile carries an ETag and a Last-Modified date (the server's start) and,
when a max-age is set, Cache-Control: max-age=N; a request whose
If-None-Match (or, without one, If-Modified-Since) matches gets 304 and no body.

GET /stats gives JSON for all tile requests so far: "requests", "paths",
"userAgents", "headers" (every request's headers), "results" (counts by
status: "200", "304", ... and "errors" for 4xx, 5xx and unanswered ones) and
"maxConnections" (the most connections open at once, /stats included).
GET /stats?reset=1 also clears them; /stats?maxage=N sets the max-age (-1: no
Cache-Control header).

Usage: tileserver.py [--port N] [--max-age N] [--mode silent|trickle]; with
port 0 (the default) a free port is chosen; --mode applies a mode to every
tile request. The port is printed on stdout as the first line once the server
listens.
"""
import argparse
import email.utils
import hashlib
import json
import struct
import sys
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit, parse_qs

SIZE = 256
BODY_LIMIT = 4194304

# 3 x 5 digit glyphs, one string of 15 cells per character.
GLYPHS = {
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111",
    "3": "111001111001111", "4": "101101111001001", "5": "111100111001111",
    "6": "111100111101111", "7": "111001001001001", "8": "111101111101111",
    "9": "111101111001111", "/": "001001010100100",
}


def tile_colour(z, x, y):
    return ((z * 53 + x * 97) % 200 + 40, (x * 31 + y * 59) % 200 + 40, (y * 71 + z * 17) % 200 + 40)


def text_mask(text, scale=4, left=16, top=118):
    """Set of (x, y) pixels covered by text drawn with the glyphs above."""
    cells = set()
    for i, ch in enumerate(text):
        glyph = GLYPHS.get(ch)
        if not glyph:
            continue
        for row in range(5):
            for col in range(3):
                if glyph[row * 3 + col] == "1":
                    x0 = left + (i * 4 + col) * scale
                    y0 = top + row * scale
                    for dy in range(scale):
                        for dx in range(scale):
                            cells.add((x0 + dx, y0 + dy))
    return cells


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def make_png(z, x, y, alpha=False):
    r, g, b = tile_colour(z, x, y)
    ink = text_mask("%d/%d/%d" % (z, x, y))
    rows = bytearray()
    for py in range(SIZE):
        rows.append(0)  # filter: none
        for px in range(SIZE):
            c = (255 - r, 255 - g, 255 - b) if (px, py) in ink else (r, g, b)
            rows.extend(c)
            if alpha:
                rows.append(0 if px < SIZE // 2 else 255)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(bytes(rows))) + png_chunk(b"IEND", b""))


def make_big_png(z, x, y, side=1024):
    """A side x side RGB PNG of the tile's colour; quick to make at any size."""
    row = b"\0" + bytes(tile_colour(z, x, y)) * side
    header = struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(row * side, 1)) + png_chunk(b"IEND", b""))


# ---- baseline JPEG with DC coefficients only (one colour per 8 x 8 block) ----

DC_BITS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]  # the usual luminance DC table
DC_VALS = list(range(12))
AC_BITS = [0, 1] + [0] * 14  # a single code: end of block
AC_VALS = [0]


def huffman_codes(bits, vals):
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[vals[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)  # byte stuffing
                self.acc = self.n = 0

    def flush(self):
        while self.n:
            self.put(1, 1)


def make_jpeg(z, x, y):
    dc_codes, ac_codes = huffman_codes(DC_BITS, DC_VALS), huffman_codes(AC_BITS, AC_VALS)
    base = tile_colour(z, x, y)
    w = BitWriter()
    previous = [0, 0, 0]
    for by in range(SIZE // 8):
        for bx in range(SIZE // 8):
            r, g, b = base if (bx + by) % 4 else (255 - base[0], 255 - base[1], 255 - base[2])
            ycc = (0.299 * r + 0.587 * g + 0.114 * b,
                   -0.1687 * r - 0.3313 * g + 0.5 * b + 128,
                   0.5 * r - 0.4187 * g - 0.0813 * b + 128)
            for comp in range(3):
                dc = int(round(8 * (ycc[comp] - 128)))  # quantiser 1
                diff, previous[comp] = dc - previous[comp], dc
                size = abs(diff).bit_length()
                code, length = dc_codes[size]
                w.put(code, length)
                if size:
                    w.put(diff if diff > 0 else diff + (1 << size) - 1, size)
                code, length = ac_codes[0]
                w.put(code, length)
    w.flush()

    def segment(marker, data):
        return struct.pack(">BBH", 0xFF, marker, len(data) + 2) + data

    dqt = bytes([0]) + bytes([1] * 64)
    sof = struct.pack(">BHHB", 8, SIZE, SIZE, 3) + b"".join(bytes([i, 0x11, 0]) for i in (1, 2, 3))
    dht = (bytes([0x00]) + bytes(DC_BITS) + bytes(DC_VALS) +
           bytes([0x10]) + bytes(AC_BITS) + bytes(AC_VALS))
    sos = bytes([3]) + b"".join(bytes([i, 0x00]) for i in (1, 2, 3)) + bytes([0, 63, 0])
    return (b"\xff\xd8" + segment(0xDB, dqt) + segment(0xC0, sof) + segment(0xC4, dht) +
            segment(0xDA, sos) + bytes(w.out) + b"\xff\xd9")


class Stats:
    lock = threading.Lock()
    paths = []
    agents = []
    headers = []
    results = {}
    connections = 0
    max_connections = 0

    @classmethod
    def reset(cls):
        cls.paths.clear()
        cls.agents.clear()
        cls.headers.clear()
        cls.results.clear()
        cls.max_connections = cls.connections

    @classmethod
    def count(cls, status):
        key = "errors" if status >= 400 else str(status)
        with cls.lock:
            cls.results[key] = cls.results.get(key, 0) + 1


class Config:
    max_age = -1  # no Cache-Control header
    mode = None   # a mode for every tile request
    last_modified = email.utils.formatdate(time.time(), usegmt=True)


class Handler(BaseHTTPRequestHandler):
    server_version = "PinshotTileServer/1"

    def log_message(self, *args):
        pass

    def setup(self):
        super().setup()
        with Stats.lock:
            Stats.connections += 1
            Stats.max_connections = max(Stats.max_connections, Stats.connections)

    def finish(self):
        try:
            super().finish()
        finally:
            with Stats.lock:
                Stats.connections -= 1

    def answer(self, status, body, content_type="image/png", length=None, extra=(), trickle=False):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        for name, value in extra:
            self.send_header(name, value)
        self.send_header("Connection", "close")
        if trickle:
            self._headers_buffer.append(b"\r\n")
            data = b"".join(self._headers_buffer) + body
            self._headers_buffer = []
            for i in range(len(data)):
                self.wfile.write(data[i:i + 1])
                self.wfile.flush()
                time.sleep(1)
            return
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def wait_for_client_to_leave(self):
        try:
            while self.connection.recv(4096):
                pass
        except OSError:
            pass

    def not_modified(self, etag):
        match = self.headers.get("If-None-Match")
        if match is not None:
            return match.strip() == "*" or etag in [m.strip() for m in match.split(",")]
        since = self.headers.get("If-Modified-Since")
        if since is None:
            return False
        try:
            return email.utils.parsedate_to_datetime(since) >= email.utils.parsedate_to_datetime(Config.last_modified)
        except (TypeError, ValueError):
            return False

    def caching_headers(self, etag):
        headers = [("ETag", etag), ("Last-Modified", Config.last_modified)]
        if Config.max_age >= 0:
            headers.append(("Cache-Control", "max-age=%d" % Config.max_age))
        return headers

    def do_GET(self):
        url = urlsplit(self.path)
        if url.path == "/stats":
            query = parse_qs(url.query)
            with Stats.lock:
                data = {"requests": len(Stats.paths), "paths": list(Stats.paths),
                        "userAgents": list(Stats.agents), "headers": list(Stats.headers),
                        "results": dict(Stats.results), "maxConnections": Stats.max_connections}
                if query.get("reset"):
                    Stats.reset()
                if query.get("maxage"):
                    Config.max_age = int(query["maxage"][0])
            return self.answer(200, json.dumps(data).encode(), "application/json")

        with Stats.lock:
            Stats.paths.append(self.path)
            Stats.agents.append(self.headers.get("User-Agent", ""))
            Stats.headers.append(dict(self.headers.items()))
        status = 0
        try:
            status = self.answer_tile(url)
        except OSError:
            pass  # the client left (a trickled answer); counted as an error
        finally:
            Stats.count(status or 599)  # 0: not answered

    def answer_tile(self, url):
        """Answers a tile request; returns the status sent, 0 when none was."""
        parts = url.path.strip("/").split("/")
        try:
            z, x = int(parts[-3]), int(parts[-2])
            y_text, ext = parts[-1].split(".")
            y = int(y_text)
        except (IndexError, ValueError):
            self.answer(404, b"<html>no such tile</html>", "text/html")
            return 404
        modes = parts[:-3] + ([Config.mode] if Config.mode else [])
        if "silent" in modes:
            self.wait_for_client_to_leave()
            return 0
        if "slow" in modes:
            time.sleep(int(modes[modes.index("slow") + 1]) / 1000.0)
        if "big1024" in modes:
            body, kind = make_big_png(z, x, y), "image/png"
        elif ext == "jpg":
            body, kind = make_jpeg(z, x, y), "image/jpeg"
        else:
            body, kind = make_png(z, x, y, alpha="alpha" in modes), "image/png"

        status = 200
        if "status500" in modes:
            status, body, kind = 500, b"<html>internal error</html>", "text/html"
        elif "empty" in modes:
            body = b""
        elif "404png" in modes:
            status = 404
        elif "exact4m" in modes:
            body = body.ljust(BODY_LIMIT, b"\0")
        elif "over4m" in modes:
            body = body.ljust(BODY_LIMIT + 1, b"\0")
        elif "truncated" in modes:
            self.answer(200, body[: len(body) // 2], kind, length=len(body))
            return 200
        etag = '"%s"' % hashlib.sha1(body).hexdigest()[:16]
        caching = self.caching_headers(etag) if status != 500 else []
        if status == 200 and self.not_modified(etag):
            status, body = 304, b""
        self.answer(status, body, kind, extra=caching, trickle="trickle" in modes)
        return status


def main():
    parser = argparse.ArgumentParser(description="local tile server for tests")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--max-age", type=int, default=-1, help="Cache-Control max-age; -1: none")
    parser.add_argument("--mode", choices=["silent", "trickle"], help="a mode for every tile request")
    args = parser.parse_args()
    Config.max_age = args.max_age
    Config.mode = args.mode
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
