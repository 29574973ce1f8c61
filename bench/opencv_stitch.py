#!/usr/bin/python3
"""The baseline of the whole-stitch benchmark: OpenCV's stitcher in its SCANS
mode on one case's JPEG files, from decoding the files to encoding the
panorama (JPEG quality 92, as Rivoza's host writes it), in one process.

Usage: opencv_stitch.py INPUT_DIR CASE [PANORAMA]

INPUT_DIR is the folder rivoza_stitch_bench's 'inputs' command wrote; CASE a
case name such as 2x2-6000x4000-columns (only the grid and the image size
matter: the stitcher has no order). OpenCV uses all cores. The panorama goes
to PANORAMA when given, else to a scratch folder. Prints one line in
rivoza_stitch_bench's format, with the time from the first read to the
written file (the interpreter's start and the import are not in it).
"""
import os
import resource
import sys
import tempfile
import time

import cv2


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    case = sys.argv[2]
    try:
        grid, size = case.split("-")[:2]
        columns, rows = (int(n) for n in grid.split("x"))
    except ValueError:
        sys.exit("not a case name: %s" % case)
    folder = os.path.join(sys.argv[1], size)
    paths = [os.path.join(folder, "tile-r%d-c%d.jpg" % (r, c))
             for r in range(rows) for c in range(columns)]

    with tempfile.TemporaryDirectory() as scratch:
        output = sys.argv[3] if len(sys.argv) == 4 else os.path.join(scratch, "panorama.jpg")
        start = time.perf_counter()
        images = [cv2.imread(path, cv2.IMREAD_COLOR) for path in paths]
        if any(image is None for image in images):
            sys.exit("cannot read the inputs in %s (run 'rivoza_stitch_bench inputs DIR' first)"
                     % folder)
        decoded = time.perf_counter()
        stitcher = cv2.Stitcher_create(cv2.Stitcher_SCANS)
        status, panorama = stitcher.stitch(images)
        stitched = time.perf_counter()
        size = "0x0"
        if status == cv2.Stitcher_OK:
            size = "%dx%d" % (panorama.shape[1], panorama.shape[0])
            cv2.imwrite(output, panorama, [cv2.IMWRITE_JPEG_QUALITY, 92])
        end = time.perf_counter()

    peak_mb = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
    print("case=%s tool=opencv-inside status=%d size=%s total=%.4f stitch=%.4f codecs=%.4f "
          "peak_mb=%.1f" % (case, status, size, end - start, stitched - decoded,
                            (decoded - start) + (end - stitched), peak_mb))
    return 0 if status == cv2.Stitcher_OK else 1


if __name__ == "__main__":
    sys.exit(main())
