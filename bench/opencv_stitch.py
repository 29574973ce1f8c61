#!/usr/bin/python3
"""The timing baseline of the whole-stitch benchmark: OpenCV's stitcher in
its SCANS mode on the same 2 x 2 grid of 1600 x 1200 JPEG files, from
decoding the files to encoding the panorama, in one process per run.

Usage: opencv_stitch.py INPUT_DIR [THREADS]

INPUT_DIR is the folder rivoza_stitch_bench's 'inputs' command wrote. With
THREADS, OpenCV uses that many threads (it uses all cores otherwise; the
Rivoza stitch runs on one). Prints one line in rivoza_stitch_bench's format.
"""
import os
import resource
import sys
import tempfile
import time

import cv2


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    folder = os.path.join(sys.argv[1], "1600x1200")
    threads = int(sys.argv[2]) if len(sys.argv) == 3 else 0
    name = "opencv-scans-2x2-1600x1200-" + ("%dthread" % threads if threads else "allthreads")
    if threads:
        cv2.setNumThreads(threads)
    paths = [os.path.join(folder, "tile-r%d-c%d.jpg" % (r, c)) for r in range(2) for c in range(2)]

    start = time.perf_counter()
    images = [cv2.imread(path, cv2.IMREAD_COLOR) for path in paths]
    if any(image is None for image in images):
        sys.exit("cannot read the inputs in %s (run 'rivoza_stitch_bench inputs DIR' first)" % folder)
    decoded = time.perf_counter()
    stitcher = cv2.Stitcher_create(cv2.Stitcher_SCANS)
    status, panorama = stitcher.stitch(images)
    stitched = time.perf_counter()
    size = "0x0"
    if status == cv2.Stitcher_OK:
        size = "%dx%d" % (panorama.shape[1], panorama.shape[0])
        with tempfile.TemporaryDirectory() as scratch:
            cv2.imwrite(os.path.join(scratch, "panorama.jpg"), panorama,
                        [cv2.IMWRITE_JPEG_QUALITY, 92])
    end = time.perf_counter()

    peak_mb = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
    print("case=%s status=%d size=%s total=%.4f stitch=%.4f codecs=%.4f peak_mb=%.1f"
          % (name, status, size, end - start, stitched - decoded,
             (decoded - start) + (end - stitched), peak_mb))
    return 0 if status == cv2.Stitcher_OK else 1


if __name__ == "__main__":
    sys.exit(main())
