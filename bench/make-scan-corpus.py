#!/usr/bin/env python3
"""make-scan-corpus.py FOLDER COUNT PAYLOAD_BYTES

Writes COUNT JPEG files IMG_00000.jpg ... into FOLDER, each with an EXIF block
as phones write it (IFD0 with make, model and orientation, an EXIF sub-IFD, a
GPS IFD with position and altitude, and IFD1 with a JPEG thumbnail of about
10 KB), then DQT, SOF0, DHT and SOS headers, PAYLOAD_BYTES of scan data and
EOI. Payloads of 1 MiB and more are left as a hole in the file (zero bytes,
no disk space); smaller ones are pseudo-random bytes without 0xFF.
"""
import os
import random
import struct
import sys


def ifd(entries, next_offset, data_start):
    """entries: (tag, type, count, bytes). Returns (ifd bytes, data bytes)."""
    out = struct.pack('<H', len(entries))
    data = b''
    for tag, typ, count, value in sorted(entries):
        if len(value) <= 4:
            out += struct.pack('<HHI', tag, typ, count) + value.ljust(4, b'\0')
        else:
            out += struct.pack('<HHII', tag, typ, count, data_start + len(data))
            data += value + (b'\0' if len(value) % 2 else b'')
    return out + struct.pack('<I', next_offset), data


def ifd_size(n):
    return 2 + 12 * n + 4


def rationals(*pairs):
    return b''.join(struct.pack('<II', n, d) for n, d in pairs)


def dms(value):
    value = abs(value)
    d = int(value)
    m = int((value - d) * 60)
    s = round(((value - d) * 60 - m) * 60 * 10000)
    return rationals((d, 1), (m, 1), (s, 10000))


def thumbnail(rng):
    body = bytes(rng.randrange(0, 255) for _ in range(10000))
    return b'\xff\xd8' + headers(160, 120) + body + b'\xff\xd9'


def headers(width, height):
    dqt = b'\xff\xdb' + struct.pack('>H', 67) + b'\x00' + bytes(range(1, 65))
    sof = b'\xff\xc0' + struct.pack('>HBHHB', 17, 8, height, width, 3) + \
        b'\x01\x22\x00\x02\x11\x00\x03\x11\x00'
    dht = b'\xff\xc4' + struct.pack('>H', 31) + b'\x00' + bytes([0, 1, 5, 1, 1, 1, 1, 1, 1] + [0] * 7) + \
        bytes(range(12))
    sos = b'\xff\xda' + struct.pack('>HB', 12, 3) + b'\x01\x00\x02\x00\x03\x00' + b'\x00\x3f\x00'
    return dqt + sof + dht + sos


def exif_block(i, rng, thumb):
    lat = 47.0 + rng.random() * 2
    lon = 8.0 + rng.random() * 4
    ascii_ = lambda s: s.encode() + b'\0'
    ifd0 = [(271, 2, 8, ascii_('Phoneco')), (272, 2, 10, ascii_('Phone 12X')),
            (274, 3, 1, struct.pack('<H', 1 + i % 8)), (282, 5, 1, rationals((72, 1))),
            (283, 5, 1, rationals((72, 1))), (296, 3, 1, struct.pack('<H', 2)),
            (306, 2, 20, ascii_('2024:05:01 12:00:00')), (34665, 4, 1, b''), (34853, 4, 1, b'')]
    exif = [(33434, 5, 1, rationals((1, 120))), (33437, 5, 1, rationals((18, 10))),
            (34855, 3, 1, struct.pack('<H', 100)), (36867, 2, 20, ascii_('2024:05:01 12:00:00')),
            (37386, 5, 1, rationals((42, 10))), (40962, 4, 1, struct.pack('<I', 4032)),
            (40963, 4, 1, struct.pack('<I', 3024))]
    gps = [(0, 1, 4, bytes([2, 2, 0, 0])), (1, 2, 2, b'N\0'), (2, 5, 3, dms(lat)), (3, 2, 2, b'E\0'),
           (4, 5, 3, dms(lon)), (5, 1, 1, b'\0'), (6, 5, 1, rationals((int(400 + i % 500) * 100, 100)))]
    ifd1 = [(259, 3, 1, struct.pack('<H', 6)), (513, 4, 1, b''), (514, 4, 1, struct.pack('<I', len(thumb)))]

    # Layout: header, IFD0 + data, EXIF IFD + data, GPS IFD + data, IFD1 + data, thumbnail.
    def size(entries):
        return ifd_size(len(entries)) + sum(len(v) + len(v) % 2 for _, _, _, v in entries if len(v) > 4)
    o0 = 8
    oe = o0 + size(ifd0)
    og = oe + size(exif)
    o1 = og + size(gps)
    ot = o1 + size(ifd1)
    ifd0 = [(t, ty, c, struct.pack('<I', oe) if t == 34665 else struct.pack('<I', og) if t == 34853 else v)
            for t, ty, c, v in ifd0]
    ifd1 = [(t, ty, c, struct.pack('<I', ot) if t == 513 else v) for t, ty, c, v in ifd1]
    out = b'II*\0' + struct.pack('<I', o0)
    for entries, start, nxt in ((ifd0, o0, o1), (exif, oe, 0), (gps, og, 0), (ifd1, o1, 0)):
        block, data = ifd(entries, nxt, start + ifd_size(len(entries)))
        assert len(out) == start
        out += block + data
    return out + thumb


def main():
    folder, count, payload = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(1)
    thumb = thumbnail(rng)
    small = bytes(rng.randrange(0, 255) for _ in range(payload)) if payload < (1 << 20) else b''
    for i in range(count):
        tiff = exif_block(i, rng, thumb)
        app1 = b'Exif\0\0' + tiff
        head = b'\xff\xd8\xff\xe1' + struct.pack('>H', len(app1) + 2) + app1 + headers(4032, 3024)
        with open(os.path.join(folder, 'IMG_%05d.jpg' % i), 'wb') as f:
            f.write(head)
            if small or payload == 0:
                f.write(small)
            else:
                f.seek(payload, os.SEEK_CUR)
            f.write(b'\xff\xd9')


if __name__ == '__main__':
    main()
