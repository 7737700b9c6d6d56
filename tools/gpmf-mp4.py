#!/usr/bin/env python3
"""GoPro telemetry between MP4 files and raw GPMF streams, for reading samples
with other tools (e.g. `exiftool -ee -n OUT.mp4`). Trusted input only: a
developer's tool, not a reader.
  tools/gpmf-mp4.py extract IN.mp4 OUT.gpmf   the payloads of the "gpmd" track, concatenated
  tools/gpmf-mp4.py wrap IN.gpmf OUT.mp4      a minimal MP4 with one "gpmd" track (handler
                                              "meta"), one sample per top-level KLV, 1.001 s each"""
import struct, sys

def boxes(d, off, end):
    while off + 8 <= end:
        size, typ = struct.unpack('>I4s', d[off:off+8]); hdr = 8
        if size == 1: size = struct.unpack('>Q', d[off+8:off+16])[0]; hdr = 16
        elif size == 0: size = end - off
        yield typ, off + hdr, off + size
        off += size

def child(d, s, e, typ):
    for t, a, b in boxes(d, s, e):
        if t == typ: return a, b

def extract(mp4, out):
    d = open(mp4, 'rb').read()
    moov = child(d, 0, len(d), b'moov')
    for t, a, b in boxes(d, *moov):
        if t != b'trak': continue
        mdia = child(d, a, b, b'mdia')
        minf = child(d, *mdia, b'minf'); stbl = child(d, *minf, b'stbl')
        stsd = child(d, *stbl, b'stsd')
        if d[stsd[0]+12:stsd[0]+16] != b'gpmd': continue
        a2, _ = child(d, *stbl, b'stsz'); ss, n = struct.unpack('>II', d[a2+4:a2+12])
        sizes = [ss]*n if ss else list(struct.unpack('>%dI' % n, d[a2+12:a2+12+4*n]))
        c = child(d, *stbl, b'stco')
        if c: cn = struct.unpack('>I', d[c[0]+4:c[0]+8])[0]; chunks = struct.unpack('>%dI' % cn, d[c[0]+8:c[0]+8+4*cn])
        else:
            c = child(d, *stbl, b'co64'); cn = struct.unpack('>I', d[c[0]+4:c[0]+8])[0]; chunks = struct.unpack('>%dQ' % cn, d[c[0]+8:c[0]+8+8*cn])
        a3, _ = child(d, *stbl, b'stsc'); en = struct.unpack('>I', d[a3+4:a3+8])[0]
        runs = [struct.unpack('>III', d[a3+8+12*i:a3+20+12*i]) for i in range(en)]
        per = []
        for ci in range(len(chunks)):
            k = max(i for i, r in enumerate(runs) if r[0] <= ci + 1); per.append(runs[k][1])
        raw = b''; si = 0
        for ci, off in enumerate(chunks):
            for _ in range(per[ci]):
                if si >= n: break
                raw += d[off:off+sizes[si]]; off += sizes[si]; si += 1
        open(out, 'wb').write(raw); print(out, n, 'samples'); return

def box(t, p): return struct.pack('>I4s', 8 + len(p), t) + p
def full(t, p, v=0, f=0): return box(t, struct.pack('>I', v << 24 | f) + p)

def wrap(rawf, out):
    raw = open(rawf, 'rb').read(); samples = []; off = 0
    while off + 8 <= len(raw):
        s, r = raw[off+5], struct.unpack('>H', raw[off+6:off+8])[0]
        n = 8 + ((s * r + 3) & ~3); samples.append(raw[off:off+n]); off += n
    ftyp = box(b'ftyp', b'mp41' + struct.pack('>I', 0) + b'mp41isom')
    mdat = box(b'mdat', b''.join(samples))
    first = len(ftyp) + 8; offs = []; o = first
    for s in samples: offs.append(o); o += len(s)
    ts = 1000; dur = 1001 * len(samples)
    mvhd = full(b'mvhd', struct.pack('>IIII', 0, 0, ts, dur) + struct.pack('>IH', 0x10000, 0x100) + b'\0' * 10 +
                struct.pack('>9I', 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000) + b'\0' * 24 + struct.pack('>I', 2))
    tkhd = full(b'tkhd', struct.pack('>IIIII', 0, 0, 1, 0, dur) + b'\0' * 8 + struct.pack('>HHHH', 0, 0, 0, 0) +
                struct.pack('>9I', 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000) + struct.pack('>II', 0, 0), f=7)
    mdhd = full(b'mdhd', struct.pack('>IIIIHH', 0, 0, ts, dur, 0x55c4, 0))
    hdlr = full(b'hdlr', struct.pack('>I4s', 0, b'meta') + b'\0' * 12 + b'GoPro MET\0')
    stsd = full(b'stsd', struct.pack('>I', 1) + box(b'gpmd', b'\0' * 6 + struct.pack('>HI', 1, 0)))
    stts = full(b'stts', struct.pack('>III', 1, len(samples), 1001))
    stsc = full(b'stsc', struct.pack('>IIII', 1, 1, 1, 1))
    stsz = full(b'stsz', struct.pack('>II', 0, len(samples)) + b''.join(struct.pack('>I', len(s)) for s in samples))
    stco = full(b'stco', struct.pack('>I', len(samples)) + b''.join(struct.pack('>I', x) for x in offs))
    gmhd = box(b'gmhd', full(b'gmin', struct.pack('>HHHHHH', 0x40, 0x8000, 0x8000, 0x8000, 0, 0)))
    dinf = box(b'dinf', full(b'dref', struct.pack('>I', 1) + full(b'url ', b'', f=1)))
    minf = box(b'minf', gmhd + dinf + box(b'stbl', stsd + stts + stsc + stsz + stco))
    moov = box(b'moov', mvhd + box(b'trak', tkhd + box(b'mdia', mdhd + hdlr + minf)))
    open(out, 'wb').write(ftyp + mdat + moov); print(out, len(samples), 'samples')

if __name__ == '__main__':
    {'extract': extract, 'wrap': wrap}[sys.argv[1]](sys.argv[2], sys.argv[3])
