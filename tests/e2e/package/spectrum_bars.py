#!/usr/bin/env python3
"""The bars examples/spectrum draws, read from a screenshot (binary PPM).

Bar k stands on the bottom edge (the picture's, or row --bottom) from
x = 32 + 30 k, 26 pixels wide, in white on the background. Prints each bar's height in pixels, then the
verdict:
  spectrum_bars.py shot.ppm --tallest K   bar K is the tallest, and taller
                                          than every bar two or more away
  spectrum_bars.py shot.ppm --none        no bar at all
Exit status 0 when the verdict holds, 1 when it does not, 2 on a bad file.
"""
import argparse
import sys

BARS, LEFT, STEP, WIDTH = 26, 32, 30, 26
WHITE = (255, 255, 255)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:]


def bar_heights(width, height, pixels, bottom):
    def pixel(x, y):
        i = 3 * (y * width + x)
        return tuple(pixels[i:i + 3])

    heights = []
    for k in range(BARS):
        x = LEFT + STEP * k + WIDTH // 2
        y = bottom
        while y >= 0 and pixel(x, y) == WHITE:
            y -= 1
        heights.append(bottom - y)
    return heights


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("shot")
    parser.add_argument("--bottom", type=int, help="the row the bars stand on (default: the last)")
    verdict = parser.add_mutually_exclusive_group(required=True)
    verdict.add_argument("--tallest", type=int)
    verdict.add_argument("--none", action="store_true")
    args = parser.parse_args()
    try:
        width, height, pixels = read_ppm(args.shot)
        bottom = height - 1 if args.bottom is None else args.bottom
        if not 0 <= bottom < height:
            raise ValueError(f"row {bottom} is outside the picture")
        heights = bar_heights(width, height, pixels, bottom)
    except (OSError, ValueError, IndexError) as e:
        print(f"spectrum_bars: {args.shot}: {e}", file=sys.stderr)
        return 2
    print("bar heights:", " ".join(str(h) for h in heights))
    if args.none:
        if any(heights):
            print(f"expected no bar; the tallest is bar {heights.index(max(heights))} at {max(heights)} px")
            return 1
        return 0
    k = args.tallest
    others = [h for i, h in enumerate(heights) if abs(i - k) >= 2]
    if heights[k] == 0 or heights[k] < max(heights) or (others and heights[k] <= max(others)):
        print(f"expected bar {k} the tallest ({heights[k]} px); "
              f"bar {heights.index(max(heights))} is {max(heights)} px")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
