#!/usr/bin/env python3
"""How much a run's pictures move: reads the frame_NNNNN.png a run dumped
(./run.sh writes them into out/) and prints, for each, its mean absolute
difference from the one before (0 to 255 a channel), then the share of
frames almost identical to the one before (below 0.5) and the black frames
(three quarters of the pixels or more at r + g + b <= 60).

    scripts/still-frames.py [OUT] [--max-share 0.5] [--quiet]

Exits 1 when more than --max-share of the frames are almost identical or a
frame is black, so that a level's run can be checked as the README runs it.
"""
import argparse
import pathlib
import struct
import sys
import zlib

NEAR = 0.5


def read_png(path):
    """The picture's width, height and RGB bytes (8-bit RGB or RGBA, not
    interlaced, as the game's frame dumps are)."""
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, width = 8, bytearray(), 0
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB or RGBA, not interlaced")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    if not width:
        raise ValueError(f"{path}: no header")
    raw = zlib.decompress(bytes(idat))
    stride = width * channels
    if len(raw) < height * (stride + 1):
        raise ValueError(f"{path}: truncated")
    out = bytearray(height * stride)
    prev = bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if f == 1:
            for i in range(channels, stride):
                row[i] = (row[i] + row[i - channels]) & 255
        elif f == 2:
            row = bytearray((a + b) & 255 for a, b in zip(row, prev))
        elif f == 3:
            for i in range(stride):
                left = row[i - channels] if i >= channels else 0
                row[i] = (row[i] + ((left + prev[i]) >> 1)) & 255
        elif f == 4:
            for i in range(stride):
                a = row[i - channels] if i >= channels else 0
                b = prev[i]
                c = prev[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        elif f != 0:
            raise ValueError(f"{path}: bad filter {f}")
        out[y * stride:(y + 1) * stride] = row
        prev = row
    if channels == 4:
        out = bytearray(b for i, b in enumerate(out) if i % 4 != 3)
    return width, height, out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("out", nargs="?", default="out")
    ap.add_argument("--max-share", type=float, default=0.5)
    ap.add_argument("--quiet", action="store_true")
    args = ap.parse_args()
    frames = sorted(pathlib.Path(args.out).glob("frame_*.png"))
    if not frames:
        print(f"{args.out}: no frame_*.png", file=sys.stderr)
        return 2
    still, black, before = 0, [], None
    for path in frames:
        try:
            w, h, rgb = read_png(path)
        except (ValueError, zlib.error) as e:
            print(e, file=sys.stderr)
            return 2
        dark = sum(1 for i in range(0, len(rgb), 3) if rgb[i] + rgb[i + 1] + rgb[i + 2] <= 60)
        if dark * 4 >= w * h * 3:
            black.append(path.name)
        line = path.name
        if before is not None and len(before) == len(rgb):
            mad = sum(abs(a - b) for a, b in zip(before, rgb)) / len(rgb)
            still += mad < NEAR
            line += f" {mad:.2f}" + (" almost identical" if mad < NEAR else "")
        if not args.quiet:
            print(line)
        before = rgb
    pairs = len(frames) - 1
    share = still / pairs if pairs else 0.0
    print(f"{still} of {pairs} frames almost identical to the one before ({share:.0%}); "
          f"black frames: {', '.join(black) if black else 'none'}")
    return 1 if share > args.max_share or black else 0


if __name__ == "__main__":
    sys.exit(main())
