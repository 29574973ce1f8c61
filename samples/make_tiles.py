#!/usr/bin/python3
"""Cuts one photograph into the 2 x 2 grid of overlapping sample tiles.

The shipped tiles were made with this script from coffee.png (600 x 400, CC0)
as Debian's python3-skimage package ships it in
/usr/lib/python3/dist-packages/skimage/data/. Each tile is a 370 x 240 crop;
neighbours overlap by about 38 % and are shifted a few pixels against each
other, and each tile gets its own gain and offset, as separate shots of one
scene would. The tiles are written as JPEG of quality 90.

Usage: make_tiles.py SOURCE_IMAGE OUTPUT_FOLDER
Needs python3-opencv (which brings python3-numpy); downloads nothing.
"""
import os
import sys

import cv2
import numpy as np

TILE_WIDTH = 370
TILE_HEIGHT = 240

# name, top-left corner (x, y) in the source, gain, offset
TILES = [
    ("coffee-1-top-left.jpg", (2, 4), 1.00, 0.0),
    ("coffee-2-top-right.jpg", (230, 0), 1.06, 4.0),
    ("coffee-3-bottom-left.jpg", (0, 152), 0.94, -3.0),
    ("coffee-4-bottom-right.jpg", (228, 156), 1.03, 6.0),
]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source = cv2.imread(sys.argv[1], cv2.IMREAD_COLOR)
    if source is None:
        sys.exit("cannot read " + sys.argv[1])
    height, width = source.shape[:2]
    os.makedirs(sys.argv[2], exist_ok=True)
    for name, (x, y), gain, offset in TILES:
        if x + TILE_WIDTH > width or y + TILE_HEIGHT > height:
            sys.exit("the source is too small for " + name)
        crop = source[y:y + TILE_HEIGHT, x:x + TILE_WIDTH].astype(np.float32)
        shot = np.clip(np.rint(crop * gain + offset), 0, 255).astype(np.uint8)
        path = os.path.join(sys.argv[2], name)
        if not cv2.imwrite(path, shot, [cv2.IMWRITE_JPEG_QUALITY, 90]):
            sys.exit("cannot write " + path)
        print(path)


if __name__ == "__main__":
    main()
