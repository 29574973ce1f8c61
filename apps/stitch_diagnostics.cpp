/*
 * Builds the text the stitch command prints besides its result: one JSON report line per join, a
 * warning for each weak join, and warnings for lens data that squeezes the images on the cylinder.
 * Each function reads what it is handed (a RivozaJoinInfo from the component's report, or the
 * loaded images) and keeps no state between calls. A correlation that is not finite is written as
 * JSON null, or as "no measured match" in a warning.
 */
#include "apps/stitch_diagnostics.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "apps/script_json.h"
#include "engine/projection.h"
#include "engine/stitch_pair.h"

namespace {

// The precision comes from the argument: Fixed(0.61237, 2) gives "0.61".
std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// "cell 1 onto cell 0", or for strips "the row strip of cell 4 onto the row
// strip of cell 0".
std::string Joined(const RivozaJoinInfo& join) {
  const std::string first = std::to_string(join.firstCell);
  const std::string next = std::to_string(join.nextCell);
  // Kinds 2 and 3 are phrased as strips; any other kind reads as plain cells, always the next cell
  // onto the first.
  switch (join.kind) {
    case 2: return "the row strip of cell " + next + " onto the row strip of cell " + first;
    case 3:
      return "the column strip of cell " + next + " onto the column strip of cell " + first;
    default: return "cell " + next + " onto cell " + first;
  }
}

}  // namespace

const char* JoinKindName(int kind) {
  switch (kind) {
    case 0: return "row";
    case 1: return "column";
    case 2: return "row strips";
    case 3: return "column strips";
    default: return "unknown";
  }
}

// Fields come out in a fixed order; the correlation has four decimals, so 0.95321 is written as
// 0.9532.
std::string JoinReportLine(int number, const RivozaJoinInfo& join) {
  JsonObject line;
  line.Number("join", number);
  line.String("kind", JoinKindName(join.kind));
  line.Raw("cells", JsonPair(join.firstCell, join.nextCell));
  line.Raw("position", JsonPair(join.x, join.y));
  if (std::isfinite(join.correlation)) {
    line.Raw("correlation", Fixed(join.correlation, 4));
  } else {
    line.Null("correlation");
  }
  line.Number("code", join.code);
  return line.Text();
}

bool IsWeakJoin(const RivozaJoinInfo& join) {
  const bool joined = join.code == kStitchOk || join.code == kStitchBorderWarning;
  // Written as !(c >= threshold) so that NaN, for which every comparison is false, counts as weak:
  // 0.59 is weak and 0.6 is not.
  return joined && !(join.correlation >= kWeakMatchCorrelation);
}

std::string WeakJoinWarning(const RivozaJoinInfo& join) {
  const std::string measured =
      std::isfinite(join.correlation)
          ? "a weak match (correlation " + Fixed(join.correlation, 2) + ", below " +
                Fixed(kWeakMatchCorrelation, 2) + ")"
          : "no measured match";
  return "warning: the join of " + Joined(join) + " rests on " + measured +
         ": these images may not overlap, or not where the cells put them";
}

std::vector<std::string> CylinderWarnings(const std::vector<ReferenceHost::LoadedImage>& images) {
  // The component projects when every image has one non-zero angle of view;
  // images without one before the first that has one do not count.
  float reference = 0.0f;
  // The reference is the first non-zero angle. Any later image whose angle differs, zero included,
  // means no projection: angles 0, 40, 40 project, while 40, 0 do not.
  for (const ReferenceHost::LoadedImage& image : images) {
    const float angle =
        ComputeAngleOfView(image.width, image.height, image.lens.focalLength,
                           image.lens.sensorDiagonal, image.lens.cameraModel.c_str());
    if (reference == 0.0f) {
      reference = angle;
    } else if (angle != reference) {
      return {};
    }
  }
  if (reference == 0.0f) return {};

  std::vector<std::string> warnings;
  std::set<int> widths;
  for (const ReferenceHost::LoadedImage& image : images) {
    // Each width is weighed only once, whether or not it warns: a 4000-pixel width projected to
    // 1500 warns, since 1500 is below 0.5 × 4000 = 2000.
    if (image.width <= 0 || !widths.insert(image.width).second) continue;
    const int projected = CylinderWidth(static_cast<std::uint32_t>(image.width), reference);
    if (projected >= kCollapsedCylinderShare * image.width) continue;
    warnings.push_back("warning: the lens data give an angle of view of " +
                       Fixed(reference, 1) + " degrees, which squeezes " +
                       std::to_string(image.width) + "-pixel-wide images to " +
                       std::to_string(projected) +
                       " pixels on the cylinder: the panorama will be distorted; check the "
                       "focal length and sensor diagonal (--focal, --sensor-diagonal)");
  }
  return warnings;
}
