// What `rivoza stitch` tells besides the result: the joins of the stitch as
// the component reports them (one JSON line each with --report), a warning
// for a join whose images hardly match, and a warning for lens data whose
// angle of view squeezes the images to almost nothing on the cylinder.
//
// None of this changes the stitch: the component decides as it always does,
// and the host only reads what it kept.
#pragma once

#include <string>
#include <vector>

#include "apps/reference_host.h"
#include "host/rivoza_diagnostics.h"

// A join whose best correlation is below this is reported as weak. Measured
// with bench/match_scores.cpp on 15 real photographs: overlapping crops
// (25 to 60 % overlap, another exposure and sensor noise on one side) scored
// 0.96 to 0.9994, and a stereo pair, whose parallax is harder on a match
// than any panorama shot from one place, 0.70 to 0.75; unrelated pictures
// scored -0.12 to 0.71 (89 of 91 below 0.6), vertical neighbours given as a
// horizontal pair -0.14 to 0.51, noise 0.03 to 0.04. 0.6 keeps a margin
// below every real overlap and flags 115 of the 123 pairs that do not
// overlap; those it misses are smooth pictures whose halves or flat areas
// still look alike.
constexpr double kWeakMatchCorrelation = 0.6;

// The images of a projected stitch are warned about when the cylinder keeps
// less than this share of their width.
constexpr double kCollapsedCylinderShare = 0.5;

// "row", "column", "row strips" or "column strips".
const char* JoinKindName(int kind);

// One JSON object for --report: {"join":n,"kind":...,"cells":[first,next],
// "position":[x,y],"correlation":c (null when not measured),"code":n}.
std::string JoinReportLine(int number, const RivozaJoinInfo& join);

// True for a join that succeeded (code 0 or -101) with a correlation below
// kWeakMatchCorrelation, or none measured.
bool IsWeakJoin(const RivozaJoinInfo& join);

// The warning for a weak join, without the program's name.
std::string WeakJoinWarning(const RivozaJoinInfo& join);

// Warnings for lens data that collapses the cylinder: empty unless the
// stitch projects (every loaded image has the same non-zero angle of view,
// as the component decides) and the cylinder keeps less than
// kCollapsedCylinderShare of an image's width. One warning per image width.
std::vector<std::string> CylinderWarnings(const std::vector<ReferenceHost::LoadedImage>& images);
