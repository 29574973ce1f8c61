/*
 * Runs `rivoza script` on scripted sessions and checks its output, which is one JSON object per
 * stdout line, against the dialog's expected behaviour. ScriptCliTest::SetUp saves a textured
 * picture and overlapping crops of it as PNG files. Run writes a script with "$D" replaced by the
 * scratch folder, runs the command line with any options placed before the script's path, and Read
 * parses each output line into a Session. Session::With, State and After pick lines by their
 * top-level member, and the Rect helpers read [left, top, right, bottom] arrays. Exit status 0
 * means a finished session, 1 a command that cannot be carried out or a script that cannot be
 * read, and 2 a syntax or argument error, which leaves stdout empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "apps/image_io.h"
#include "tests/support/json_reader.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_images.h"

namespace {

using testing_files::ScratchDir;
using testing_images::Crop;
using testing_images::MakeTexture;
using testing_images::OwnedImage;
using testing_json::Value;
using testing_run::Outcome;

using Rect = std::array<int, 4>;

// The settings button's text as state lines report it: kFolded while the panel is collapsed,
// kUnfolded once it is open. Both are compared byte for byte, so the ampersand, the arrows and the
// accented letters must match exactly.
const char kFolded[] = "&Nastavení >>";
const char kUnfolded[] = "<< &Nastavení";
// The box text after a stitch of a single image, which the stitch line reports as result 2.
const char kTooFew[] = "Vložte prosím aspoň 2 snímky ke spojení.";
// The box text after the L-shaped arrangement of cells 0, 1 and 4, which is reported as result 3.
const char kBadArrangement[] =
    "Některé snímky nejsou uspořádány správně. Zařaďte snímky správně a nenechte volné buňky "
    "mezi snímky.";
// Shown once when more than 16 images are opened, before the surplus images are dropped.
const char kTooMany[] =
    "Není možné spojit více než 16 snímků. Některé snímky byly automaticky vyjmuty.";
// The text for `post-message 0 108`; with --lang en the same message comes out in English.
const char kOnlyEmptyCells[] = "Snímky smí být přesunuty pouze do prázdných buněk.";

// One run of `rivoza script`: how it ended and its stdout read line by line
// as JSON (a line that is not valid JSON fails the test).
struct Session {
  // The process's status, stdout and stderr. Read splits out into lines; err is only searched for
  // expected phrases.
  Outcome outcome;
  // One Value per stdout line, in order. A line that fails to parse is still pushed, so indices
  // keep matching the printed lines.
  std::vector<Value> lines;

  // The lines with a member named key, in order.
  std::vector<Value> With(std::string_view key) const {
    // With gives copies of whole lines, so a test reads the member itself, e.g.
    // found[0]["stitch"]["result"].
    std::vector<Value> found;
    for (const Value& line : lines) {
      if (line.Has(key)) found.push_back(line);
    }
    return found;
  }
  // The index-th state line's object.
  Value State(std::size_t index) const { return With("state")[index]["state"]; }
  // The lines after the first one with member key.
  std::vector<Value> After(std::string_view key) const {
    std::vector<Value> rest;
    bool seen = false;
    for (const Value& line : lines) {
      // seen is updated after the push, so the first line that has key is left out and every later
      // line is kept, with or without key. For lines [open, stitch, box] and key "stitch" the
      // result is [box]; if no line has key the result is empty.
      if (seen) rest.push_back(line);
      seen = seen || line.Has(key);
    }
    return rest;
  }
};

// The array is [left, top, right, bottom]. Width and Height subtract the near edge from the far
// one, so [10, 20, 210, 170] is 200 wide and 150 high.
Rect RectOf(const Value& value) {
  return {value[0].Int(), value[1].Int(), value[2].Int(), value[3].Int()};
}
// Control ids are JSON object keys, so they are passed as strings such as "4002".
Rect Window(const Value& state) { return RectOf(state["window"]); }
Rect Control(const Value& state, const char* id) { return RectOf(state["controls"][id]["rect"]); }
int Width(const Rect& r) { return r[2] - r[0]; }
int Height(const Rect& r) { return r[3] - r[1]; }

// A picture and overlapping crops of it saved as PNG files: a.png and b.png
// side by side, c.png below a.png, d.png below b.png, and narrow.png, b.png
// 20 pixels narrower.
class ScriptCliTest : public ::testing::Test {
 protected:
  // The crops are 200 x 150 at steps of 120 across and 90 down. Neighbours share 80 columns or 60
  // rows, and a.png with b.png spans columns 0 to 320 of the picture's top 150 rows, which is the
  // 320 x 150 strip the stitch tests expect. narrow.png is 180 wide, so it differs in size from
  // a.png.
  void SetUp() override {
    picture_ = MakeTexture(320, 240, 21);
    const int w = 200, h = 150, sx = 120, sy = 90;
    Save("a.png", Crop(picture_, 0, 0, w, h));
    Save("b.png", Crop(picture_, sx, 0, w, h));
    Save("c.png", Crop(picture_, 0, sy, w, h));
    Save("d.png", Crop(picture_, sx, sy, w, h));
    Save("narrow.png", Crop(picture_, sx, 0, w - 20, h));
  }
  // A failed save records a fatal failure but returns only from Save; SetUp goes on to the next
  // crop.
  void Save(const std::string& name, const OwnedImage& image) {
    std::string error;
    ASSERT_TRUE(SaveImageFile(dir_.File(name), *image, &error)) << error;
  }
  // The script with every "$D" replaced by the scratch folder.
  std::string Expand(std::string script) const {
    // Every "$D" is replaced from left to right, so "open $D/a.png $D/b.png" names two files in
    // the scratch folder.
    for (std::size_t at = script.find("$D"); at != std::string::npos; at = script.find("$D", at)) {
      script.replace(at, 2, dir_.path());
    }
    return script;
  }
  // A trailing newline adds no empty line. For "a\nb\n" the loop reads "a" (start 0, end 1) and
  // "b" (start 2, end 3), then stops when start reaches 4. A last line without a newline is still
  // read, because end falls back to the text's size.
  static Session Read(Outcome outcome) {
    Session session;
    session.outcome = std::move(outcome);
    std::size_t start = 0;
    const std::string& out = session.outcome.out;
    while (start < out.size()) {
      std::size_t end = out.find('\n', start);
      if (end == std::string::npos) end = out.size();
      Value line;
      std::string error;
      const std::string text = out.substr(start, end - start);
      // EXPECT rather than ASSERT lets the remaining lines be read after a bad one, so later
      // checks still see every line.
      EXPECT_TRUE(testing_json::Parse(text, &line, &error)) << error << ": " << text;
      session.lines.push_back(std::move(line));
      start = end + 1;
    }
    return session;
  }
  // Runs the script from a file, with options before the file's name.
  Session Run(const std::string& script, std::vector<std::string> options = {}) {
    // Binary mode keeps "\r\n" and tabs exactly as the test wrote them. Every call overwrites
    // session.txt, so the tests that call Run in a loop each run only their own script.
    std::ofstream(dir_.File("session.txt"), std::ios::binary) << Expand(script);
    // The arguments become `script OPTIONS... FILE`, the order the lens and --lang tests depend
    // on.
    options.insert(options.begin(), "script");
    options.push_back(dir_.File("session.txt"));
    return Read(testing_run::Run(RIVOZA_CLI, options, dir_.path()));
  }
  Session RunFromStdin(const std::string& script) {
    std::ofstream(dir_.File("stdin.txt"), std::ios::binary) << Expand(script);
    // "-" makes the command read its script from stdin, and the extra argument supplies stdin.txt
    // as that input.
    return Read(testing_run::Run(RIVOZA_CLI, {"script", "-"}, dir_.path(), dir_.File("stdin.txt")));
  }

  // A fresh scratch folder for each test, so outputs such as out.png from one test never exist in
  // another.
  ScratchDir dir_;
  // Kept after SetUp so tests can build the expected panorama with Crop(picture_, ...).
  OwnedImage picture_;
};

// ---------------------------------------------------------------------------
// The dialog's window: the options panel and sizing by the user

TEST_F(ScriptCliTest, TheSettingsButtonFoldsThePanelAwayAndBackByItsHeight) {
  // Six state lines: just opened, unfolded, folded, resized to 520 x 560, unfolded again, folded
  // again.
  const Session s = Run(
      "open $D/a.png\nstate\n"
      "click 4002\nstate\nclick 4002\nstate\n"
      "resize 520 560\nstate\nclick 4002\nstate\nclick 4002\nstate\n");
  ASSERT_EQ(s.outcome.status, 0) << s.outcome.err;
  ASSERT_EQ(s.With("state").size(), 6u);

  const Value opened = s.State(0);
  EXPECT_TRUE(opened["collapsed"].boolean);
  EXPECT_EQ(opened["settingsText"].text, kFolded);
  // Control 4005 only takes input while the panel is open.
  EXPECT_FALSE(opened["controls"]["4005"]["enabled"].boolean);

  const Value unfolded = s.State(1);
  // The panel's height is derived from the first two states. If the window is 300 high at opening
  // and 420 unfolded, panel is 120, and after the resize to 560 the unfolded window must be 680
  // high.
  const int panel = Height(Window(unfolded)) - Height(Window(opened));
  EXPECT_GT(panel, 0);
  EXPECT_FALSE(unfolded["collapsed"].boolean);
  EXPECT_EQ(unfolded["settingsText"].text, kUnfolded);
  EXPECT_EQ(unfolded["controls"]["4002"]["text"].text, kUnfolded);
  EXPECT_TRUE(unfolded["controls"]["4005"]["enabled"].boolean);
  // Unfolding keeps the top edge, so the whole panel height is added at the bottom.
  EXPECT_EQ(Window(unfolded)[1], Window(opened)[1]) << "the top edge stays";
  // Folding again gives back the rectangle from opening exactly, not only its size.
  EXPECT_EQ(Window(s.State(2)), Window(opened));
  EXPECT_EQ(s.State(2)["settingsText"].text, kFolded);

  // After the person has sized the window, the panel still adds and takes
  // away its own height.
  const Rect resized = Window(s.State(3));
  EXPECT_EQ(Width(resized), 520);
  EXPECT_EQ(Height(resized), 560);
  EXPECT_EQ(Height(Window(s.State(4))), 560 + panel);
  EXPECT_EQ(Width(Window(s.State(4))), 520);
  // Folding after the resize returns to the size the person chose, not to the size made at
  // opening.
  EXPECT_EQ(Window(s.State(5)), resized);
}

// In each case the drag inward (200 or 300 pixels) is larger than the growth (60 or 80), so the
// drag must be clamped at the minimum.
TEST_F(ScriptCliTest, DraggedEdgesStopAtTheMinimumSizeWithTheOtherEdgesFixed) {
  // Each case makes the window bigger than its minimum, then drags an edge
  // inward past the minimum: the dragged edge stops where the minimum size
  // is reached and the opposite edge does not move.
  struct Case {
    std::string side;
    const char* grow;  // makes the window bigger than its minimum
    int dx, dy;        // the drag inward, past the minimum
    bool unfolded;
  };
  const Case cases[] = {
      {"left", "drag-edge left -60 0", 200, 0, false},
      {"right", "drag-edge right 60 0", -200, 0, false},
      {"top", "drag-edge top 0 -80", 0, 300, false},
      {"top", "click 4002\ndrag-edge top 0 -80", 0, 300, true},
      {"bottom", "click 4002\ndrag-edge bottom 0 80", 0, -300, true},
      {"topleft", "drag-edge topleft -60 -80", 200, 300, false},
  };
  for (const Case& test : cases) {
    const std::string name = test.side + (test.unfolded ? ", unfolded" : ", folded");
    // States 0 and 1 record the folded and unfolded sizes made at opening; the second click folds
    // the panel again before grow, and the unfolded cases unfold it inside grow. State 2 is before
    // the inward drag and state 3 after it.
    const Session s = Run("open $D/a.png\nstate\nclick 4002\nstate\nclick 4002\n" +
                          std::string(test.grow) + "\nstate\ndrag-edge " + test.side + " " +
                          std::to_string(test.dx) + " " + std::to_string(test.dy) + "\nstate\n");
    ASSERT_EQ(s.outcome.status, 0) << name << ": " << s.outcome.err;
    const Rect folded = Window(s.State(0));
    const Rect full = Window(s.State(1));
    const Rect before = Window(s.State(2));
    const Rect after = Window(s.State(3));
    // left and right match anywhere in the side's name, while top and bottom must be prefixes, so
    // "topleft" counts as both top and left.
    const bool left = test.side.find("left") != std::string::npos;
    const bool right = test.side.find("right") != std::string::npos;
    const bool top = test.side.rfind("top", 0) == 0;
    const bool bottom = test.side.rfind("bottom", 0) == 0;

    // Only the height minimum depends on the mode; the width minimum is the folded width from
    // opening in both modes.
    const Rect& minimum = test.unfolded ? full : folded;
    // Guards the case itself: if grow had not enlarged the window, the clamp would not be tested.
    ASSERT_GT(Width(before) + Height(before), Width(minimum) + Height(minimum)) << name;
    if (left || right) {
      EXPECT_EQ(Width(after), Width(folded)) << name << ": the width made at opening";
    } else {
      EXPECT_EQ(Width(after), Width(before)) << name;
    }
    if (top || bottom) {
      EXPECT_EQ(Height(after), Height(minimum)) << name << ": the mode's minimum height";
    } else {
      EXPECT_EQ(Height(after), Height(before)) << name;
    }
    // Only the dragged edges move.
    EXPECT_EQ(after[0], before[0] + (left ? Width(before) - Width(after) : 0)) << name;
    EXPECT_EQ(after[1], before[1] + (top ? Height(before) - Height(after) : 0)) << name;
    EXPECT_EQ(after[2], before[2] - (right ? Width(before) - Width(after) : 0)) << name;
    EXPECT_EQ(after[3], before[3] - (bottom ? Height(before) - Height(after) : 0)) << name;
  }
}

TEST_F(ScriptCliTest, WideningMovesTheButtonsAndKeepsTheOptionsPanelCentred) {
  // The panel is unfolded first so the options controls 4004 to 4015 appear in both states.
  const Session s = Run("open $D/a.png\nclick 4002\nstate\ndrag-edge right 100 0\nstate\n");
  ASSERT_EQ(s.outcome.status, 0) << s.outcome.err;
  const Value before = s.State(0);
  const Value after = s.State(1);
  EXPECT_EQ(Width(Window(after)), Width(Window(before)) + 100);
  EXPECT_EQ(Height(Window(after)), Height(Window(before)));

  // dx is the move of the left edge, dWidth the growth; the top and the height must never change.
  struct Expected {
    const char* id;
    int dx;      // how far the control moves
    int dWidth;  // how much wider it gets
  };
  // With the window 100 wider, controls 1 and 2 follow the right edge by 100, 4001 and 4003
  // stretch by 100, 4002 stays put, and 4004 to 4015 move by half, 50, which keeps the panel
  // centred.
  const Expected expected[] = {
      {"1", 100, 0},     {"2", 100, 0},     {"4001", 0, 100},  {"4003", 0, 100},
      {"4002", 0, 0},    {"4004", 50, 0},   {"4005", 50, 0},   {"4006", 50, 0},
      {"4007", 50, 0},   {"4008", 50, 0},   {"4009", 50, 0},   {"4010", 50, 0},
      {"4011", 50, 0},   {"4012", 50, 0},   {"4013", 50, 0},   {"4014", 50, 0},
      {"4015", 50, 0},
  };
  for (const Expected& control : expected) {
    const Rect was = Control(before, control.id);
    const Rect is = Control(after, control.id);
    EXPECT_EQ(is[0], was[0] + control.dx) << control.id;
    EXPECT_EQ(is[1], was[1]) << control.id;
    EXPECT_EQ(Width(is), Width(was) + control.dWidth) << control.id;
    EXPECT_EQ(Height(is), Height(was)) << control.id;
  }
}

// ---------------------------------------------------------------------------
// Stitching

TEST_F(ScriptCliTest, StitchesThatGiveNoPanoramaSayWhyOrStopQuietly) {
  struct Case {
    const char* name;
    const char* script;
    int result;
    const char* message;  // the box after the stitch; null for nothing at all
  };
  // Answers are queued before the command that asks for them: choose-menu and choose-file are set
  // before rclick opens the cell menu, and `answer no` before click 1 raises the size question.
  const Case cases[] = {
      {"one image", "open $D/a.png\nclick 1\n", 2, kTooFew},
      // Cells 0, 1 and 4: the third image put in through the cell menu's
      // browse command.
      {"L shape",
       "open $D/a.png $D/b.png\nchoose-menu 32774\nchoose-file $D/c.png\ncell 4\nrclick 4\n"
       "click 1\n",
       3, kBadArrangement},
      {"different sizes, answered No", "open $D/a.png $D/narrow.png\nanswer no\nclick 1\n", 6,
       nullptr},
  };
  for (const Case& test : cases) {
    const Session s = Run(test.script);
    ASSERT_EQ(s.outcome.status, 0) << test.name << ": " << s.outcome.err;
    const std::vector<Value> stitches = s.With("stitch");
    ASSERT_EQ(stitches.size(), 1u) << test.name;
    EXPECT_EQ(stitches[0]["stitch"]["result"].Int(), test.result) << test.name;
    EXPECT_EQ(stitches[0]["stitch"]["width"].Int(), 0) << test.name;
    EXPECT_EQ(stitches[0]["stitch"]["height"].Int(), 0) << test.name;
    // Checked on the raw output, so no line anywhere may mention TakeResultImage when there is no
    // panorama.
    EXPECT_EQ(s.outcome.out.find("TakeResultImage"), std::string::npos) << test.name;

    const std::vector<Value> after = s.After("stitch");
    if (test.message == nullptr) {
      EXPECT_TRUE(after.empty()) << test.name << ": " << s.outcome.out;
      continue;
    }
    ASSERT_EQ(after.size(), 1u) << test.name << ": " << s.outcome.out;
    const Value& box = after[0]["box"];
    EXPECT_EQ(box["text"].text, test.message) << test.name;
    // Both messages share the caption and the exclamation icon; the same caption appears on posted
    // messages.
    EXPECT_EQ(box["caption"].text, "Davuvuvu 2V") << test.name;
    EXPECT_EQ(box["icon"].text, "exclamation") << test.name;
  }
}

TEST_F(ScriptCliTest, ImagesOfDifferentSizesAskFirst) {
  // The same script as the "different sizes, answered No" case, checked here for the question
  // itself.
  const Session s = Run("open $D/a.png $D/narrow.png\nanswer no\nclick 1\n");
  ASSERT_EQ(s.outcome.status, 0) << s.outcome.err;
  const std::vector<Value> boxes = s.With("box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["box"]["buttons"].text, "yesno");
  // The box's answer is printed on the same line as the box, under "answer".
  EXPECT_EQ(boxes[0]["box"]["default"].text, "no");
  EXPECT_EQ(boxes[0]["answer"].text, "no");
  // Only a fragment of the question is matched, so the file sizes in the text need not be spelled
  // out.
  EXPECT_NE(boxes[0]["box"]["text"].text.find("různé rozměry"), std::string::npos);
}

TEST_F(ScriptCliTest, ADoneStitchHandsThePanoramaOverAndTheCompletionDialogDecidesOnClosing) {
  // Esc leaves the box's answer unread, and the box starts checked.
  struct Case {
    const char* answer;
    bool staysOpen;
  };
  // Esc leaves the box's answer unread, so the checkbox's starting state (checked) decides, and
  // the dialog closes just as with "close".
  const Case cases[] = {{"keep", true}, {"close", false}, {"esc", false}};
  // a.png and b.png together cover the picture's columns 0 to 320 and rows 0 to 150.
  OwnedImage expected = Crop(picture_, 0, 0, 320, 150);
  for (const Case& test : cases) {
    const std::string out = dir_.File(std::string("out-") + test.answer + ".png");
    // Without the brightness balance the panorama is the picture's strip.
    const Session s = Run("output " + out +
                          "\nopen $D/a.png $D/b.png\nclick 4002\nclick 4005\nfinish " +
                          test.answer + "\nclick 1\ncurrent\nstate\n");
    // The script sets the output path first, unfolds the panel, clicks 4005 (the brightness
    // balance, per the comment above), queues the completion answer, then stitches.
    ASSERT_EQ(s.outcome.status, 0) << test.answer << ": " << s.outcome.err;

    const std::vector<Value> stitches = s.With("stitch");
    ASSERT_EQ(stitches.size(), 1u) << test.answer;
    EXPECT_EQ(stitches[0]["stitch"]["result"].Int(), 0) << test.answer;
    EXPECT_EQ(stitches[0]["stitch"]["width"].Int(), 320) << test.answer;
    EXPECT_EQ(stitches[0]["stitch"]["height"].Int(), 150) << test.answer;

    // The host calls of the stitch come before its outcome, the completion
    // dialog after it.
    std::vector<std::string> calls;
    // Host lines before the stitch line, with the image loads and releases of opening skipped,
    // must be exactly the result image's creation and then its handover.
    for (const Value& line : s.lines) {
      if (line.Has("stitch")) break;
      if (line.Has("host") && line["host"].text != "LoadImageFile" &&
          line["host"].text != "ReleaseImage") {
        calls.push_back(line["host"].text);
      }
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"CreateResultImage", "TakeResultImage"}))
        << test.answer;
    const std::vector<Value> after = s.After("stitch");
    ASSERT_GE(after.size(), 1u) << test.answer;
    // The completion dialog (2004) is the first line after the stitch, with its box checked and
    // the queued answer.
    EXPECT_EQ(after[0]["dialog"].Int(), 2004) << test.answer;
    EXPECT_TRUE(after[0]["checked"].boolean) << test.answer;
    EXPECT_EQ(after[0]["answer"].text, test.answer);
    EXPECT_EQ(s.With("current")[0]["current"].boolean, test.staysOpen) << test.answer;
    // The state line comes after `current`, so both report whether the dialog survived the
    // completion dialog.
    EXPECT_EQ(s.State(0)["open"].boolean, test.staysOpen) << test.answer;

    const std::vector<Value> written = s.With("output");
    ASSERT_EQ(written.size(), 1u) << test.answer;
    EXPECT_TRUE(written[0]["written"].boolean) << test.answer;
    RgbImage panorama{};
    std::string error;
    ASSERT_TRUE(LoadImageFile(out, &panorama, &error)) << error;
    OwnedImage owned;
    *owned.get() = panorama;
    // Compared byte for byte, so any blending or exposure change in the shared 80 columns would
    // fail; that is why the balance is switched off.
    ASSERT_EQ(panorama.byteSize, expected->byteSize) << test.answer;
    EXPECT_EQ(std::memcmp(panorama.pixels, expected->pixels, panorama.byteSize), 0)
        << test.answer;
  }
}

TEST_F(ScriptCliTest, CancelledHalfwayTheStitchGivesNothingAndNoFile) {
  // cancel-at 50 cancels the stitch once its progress reaches the given percentage; 101 is refused
  // as a syntax error.
  const Session s = Run(
      "output $D/out.png\nopen $D/a.png $D/b.png\ncancel-at 50\nclick 1\n");
  ASSERT_EQ(s.outcome.status, 0) << s.outcome.err;
  const std::vector<Value> stitches = s.With("stitch");
  ASSERT_EQ(stitches.size(), 1u);
  EXPECT_EQ(stitches[0]["stitch"]["result"].Int(), 6);
  EXPECT_EQ(stitches[0]["stitch"]["width"].Int(), 0);
  // Nothing follows the stitch line: no box and no completion dialog.
  EXPECT_TRUE(s.After("stitch").empty()) << s.outcome.out;
  EXPECT_TRUE(s.With("output").empty());
  // The output path is set, yet no file is created and no output line is printed.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out.png")));
}

TEST_F(ScriptCliTest, AnOutputThatCannotBeWrittenIsReportedAndTheSessionGoesOn) {
  // The folder "missing" does not exist, so writing the result fails.
  const Session s = Run("output $D/missing/out.png\nopen $D/a.png $D/b.png\nclick 1\ncurrent\n");
  ASSERT_EQ(s.outcome.status, 0) << s.outcome.err;
  const std::vector<Value> written = s.With("output");
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0]["output"].text, dir_.File("missing/out.png"));
  EXPECT_FALSE(written[0]["written"].boolean);
  // The error text must name the path that failed, so the check looks for "missing" in it.
  EXPECT_NE(written[0]["error"].text.find("missing"), std::string::npos) << s.outcome.out;
  EXPECT_EQ(s.With("stitch")[0]["stitch"]["result"].Int(), 0);
  // `current` still runs, and the status stays 0, so a failed write does not end the session.
  EXPECT_EQ(s.With("current").size(), 1u);
}

TEST_F(ScriptCliTest, ADialogOpenedAgainReportsItsOwnStitches) {
  // The first dialog is closed by its completion dialog; the second open makes a new dialog, which
  // is kept.
  const Session s = Run(
      "open $D/a.png $D/b.png\nfinish close\nclick 1\ncurrent\n"
      "open $D/a.png $D/b.png\nfinish keep\nclick 1\ncurrent\n");
  ASSERT_EQ(s.outcome.status, 0) << s.outcome.err;
  const std::vector<Value> stitches = s.With("stitch");
  ASSERT_EQ(stitches.size(), 2u) << s.outcome.out;
  for (const Value& stitch : stitches) EXPECT_EQ(stitch["stitch"]["result"].Int(), 0);
  const std::vector<Value> current = s.With("current");
  ASSERT_EQ(current.size(), 2u);
  // Only the first dialog's `current` is false, so each stitch line belongs to its own dialog.
  EXPECT_FALSE(current[0]["current"].boolean);
  EXPECT_TRUE(current[1]["current"].boolean);
}

// ---------------------------------------------------------------------------
// Opening, the host and the grid's messages

TEST_F(ScriptCliTest, ASecondOpenBringsTheDialogForwardAndInsertsNothing) {
  // The second open names new files while the dialog is still open.
  const Session s = Run("open $D/a.png\nstate\nopen $D/b.png $D/c.png\nstate\n");
  ASSERT_EQ(s.outcome.status, 0) << s.outcome.err;
  const std::vector<Value> opens = s.With("open");
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_TRUE(opens[1]["open"].boolean);
  const std::vector<Value> loads = s.With("host");
  // Only a.png's load and release are printed; b.png and c.png are never loaded.
  ASSERT_EQ(loads.size(), 2u) << "a.png loaded and released, nothing else";
  EXPECT_EQ(loads[0]["path"].text, dir_.File("a.png"));
  const Value first = s.State(0)["cells"];
  const Value second = s.State(1)["cells"];
  ASSERT_EQ(first.size(), 16u);
  // All 16 cells are compared, empty ones included, so nothing was inserted anywhere.
  for (std::size_t k = 0; k < 16; ++k) {
    EXPECT_EQ(second[k]["path"].IsNull(), first[k]["path"].IsNull()) << k;
    EXPECT_EQ(second[k]["path"].text, first[k]["path"].text) << k;
  }
}

TEST_F(ScriptCliTest, TheStitchButtonFollowsTheHostsMainWindow) {
  // host-enable mirrors the host's main window being disabled or enabled again.
  const Session s = Run("open $D/a.png $D/b.png\nhost-enable 0\nstate\nhost-enable 1\nstate\n");
  ASSERT_EQ(s.outcome.status, 0) << s.outcome.err;
  EXPECT_FALSE(s.State(0)["hostEnabled"].boolean);
  // Only the stitch button (1) follows the host; Cancel (2) stays enabled.
  EXPECT_FALSE(s.State(0)["controls"]["1"]["enabled"].boolean);
  EXPECT_TRUE(s.State(0)["controls"]["2"]["enabled"].boolean);
  EXPECT_TRUE(s.State(1)["hostEnabled"].boolean);
  EXPECT_TRUE(s.State(1)["controls"]["1"]["enabled"].boolean);
}

TEST_F(ScriptCliTest, PostedMessagesShowAStringOrAnErrorNumbersText) {
  struct Case {
    const char* arguments;
    std::string text;
  };
  // WPARAM 0 with LPARAM 108 shows a string. WPARAM 1 treats LPARAM as an error number, compared
  // with the C library's text for errno 2.
  const Case cases[] = {{"0 108", kOnlyEmptyCells},
                        {"1 2", std::strerror(2)},
                        {"--lang en 0 108", "Images can only be moved to empty cells."}};
  for (const Case& test : cases) {
    std::string arguments = test.arguments;
    std::vector<std::string> options;
    // "--lang en " is 10 characters (6 + 1 + 2 + 1), so substr(10) leaves "0 108". The language
    // goes in as a command-line option before the script file.
    if (arguments.rfind("--lang", 0) == 0) {
      options = {"--lang", "en"};
      arguments = arguments.substr(10);
    }
    // `open` without paths opens an empty dialog, which the message box needs.
    const Session s = Run("open\npost-message " + arguments + "\n", options);
    ASSERT_EQ(s.outcome.status, 0) << s.outcome.err;
    const std::vector<Value> boxes = s.With("box");
    ASSERT_EQ(boxes.size(), 1u) << test.arguments;
    EXPECT_EQ(boxes[0]["box"]["text"].text, test.text) << test.arguments;
    EXPECT_EQ(boxes[0]["box"]["caption"].text, "Davuvuvu 2V") << test.arguments;
    // Posted messages have only an OK button, and the answer defaults to "ok".
    EXPECT_EQ(boxes[0]["box"]["buttons"].text, "ok") << test.arguments;
    EXPECT_EQ(boxes[0]["answer"].text, "ok") << test.arguments;
  }
}

TEST_F(ScriptCliTest, TwentyImagesFillTheSixteenCellsAndTheRestAreDropped) {
  // Each of the 20 files is an 8 x 6 copy of the same texture, small enough to make the large
  // session quick.
  OwnedImage tiny = MakeTexture(8, 6, 3);
  std::string script = "open";
  for (int k = 1; k <= 20; ++k) {
    const std::string name = "p" + std::to_string(k) + ".png";
    Save(name, Crop(tiny, 0, 0, 8, 6));
    script += " $D/" + name;
  }
  const Session s = Run(script + "\nstate\n");
  ASSERT_EQ(s.outcome.status, 0) << s.outcome.err;
  const std::vector<Value> boxes = s.With("box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["box"]["text"].text, kTooMany);
  const Value cells = s.State(0)["cells"];
  ASSERT_EQ(cells.size(), 16u);
  for (std::size_t k = 0; k < 16; ++k) {
    // The first 16 files fill cells 0 to 15 in order; p17 to p20 are the ones dropped.
    EXPECT_EQ(cells[k]["path"].text, dir_.File("p" + std::to_string(k + 1) + ".png"));
  }
}

TEST_F(ScriptCliTest, HostResultsAnswerForAPathAndOddPathsStayValidJson) {
  struct Case {
    const char* name;
    std::string path;  // as the script quotes it
    std::string shown; // as the JSON reader gives it back
    int code;
    bool box;  // the component says it cannot insert the file
  };
  // In the first case the script's quoting turns x\"y\\z into x"y\z. In the third, the byte 0xFF
  // arrives in the JSON as a two-byte UTF-8 sequence and the tab is kept, so the line stays valid
  // JSON.
  const Case cases[] = {
      {"a failure", "$D/x\\\"y\\\\z.png", dir_.File("x\"y\\z.png"), 7, true},
      {"a quiet stop", "$D/a.png", dir_.File("a.png"), 4, false},
      {"bytes that are not UTF-8", "$D/\xff\tq.png", dir_.File("\xc3\xbf\tq.png"), 1, true},
  };
  for (const Case& test : cases) {
    // host-result sets the code that LoadImageFile returns for this path; the open then asks for
    // it first.
    const Session s = Run("host-result \"" + test.path + "\" " + std::to_string(test.code) +
                          "\nopen \"" + test.path + "\" $D/b.png\nstate\n");
    ASSERT_EQ(s.outcome.status, 0) << test.name << ": " << s.outcome.err;
    const std::vector<Value> loads = s.With("host");
    ASSERT_GE(loads.size(), 1u) << test.name;
    EXPECT_EQ(loads[0]["host"].text, "LoadImageFile") << test.name;
    EXPECT_EQ(loads[0]["path"].text, test.shown) << test.name;
    EXPECT_EQ(loads[0]["result"].Int(), test.code) << test.name;
    // Either answer ends the insertion: b.png is never asked for.
    EXPECT_EQ(loads.size(), 1u) << test.name << ": " << s.outcome.out;
    // Codes 7 and 1 make the component report that it cannot insert the file; code 4 stops without
    // a box.
    EXPECT_EQ(s.With("box").size(), test.box ? 1u : 0u) << test.name;
    // No code here puts the file into a cell.
    EXPECT_TRUE(s.State(0)["cells"][0]["path"].IsNull()) << test.name;
  }
}

TEST_F(ScriptCliTest, LensOptionsGiveTheAngleOfViewOfEveryImage) {
  // The lens options are given on the command line for the whole session.
  const Session s =
      Run("open $D/a.png\nstate\n", {"--focal", "50", "--sensor-diagonal", "43.27"});
  ASSERT_EQ(s.outcome.status, 0) << s.outcome.err;
  // 200 and 150 are a.png's width and height, so the angle command must agree with the cell's
  // angle to within 1e-4.
  const Outcome angle = testing_run::Run(
      RIVOZA_CLI, {"angle", "200", "150", "--focal", "50", "--sensor-diagonal", "43.27"},
      dir_.path());
  ASSERT_EQ(angle.status, 0) << angle.err;
  EXPECT_NEAR(s.State(0)["cells"][0]["angle"].number, std::stod(angle.out), 1e-4);
  EXPECT_GT(s.State(0)["cells"][0]["angle"].number, 0);
}

// The host declares its options to the component before it opens the
// dialog; the component says which it took. While the dialog is open it
// keeps what it opened with, and the script goes on. The dialog looks the
// same either way; only its description of the host's extensions differs,
// and its stitch keeps the projected panorama on the cylinder, as high as
// the images (the default would make it 132 pixels high, as rivoza stitch
// shows).
TEST_F(ScriptCliTest, HostOptionsAreDeclaredBeforeTheDialogOpens) {
  const std::vector<std::string> lens = {"--focal", "7", "--sensor-diagonal", "11"};
  // Four host-option lines: two declarations before open, a second value for cylindrical, and a
  // change while the dialog is open.
  const Session s = Run(
      "host-option cylindrical 1\nhost-option handover32 1\nhost-option cylindrical 2\n"
      "open $D/a.png $D/b.png\nstate\nhost-option cylindrical 0\n"
      "click 4002\nclick 4005\nfinish keep\nclick 1\nstate\n",
      lens);
  ASSERT_EQ(s.outcome.status, 0) << s.outcome.err;
  const std::vector<Value> options = s.With("hostOption");
  ASSERT_EQ(options.size(), 4u);
  // The reference host declares handover32 itself; the script may say so
  // again.
  const bool accepted[] = {true, true, false, false};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(options[k]["accepted"].boolean, accepted[k]) << k;
  EXPECT_EQ(options[1]["hostOption"]["name"].text, "handover32");
  EXPECT_EQ(options[2]["hostOption"]["value"].Int(), 2);
  EXPECT_EQ(s.State(0)["hostExtensions"]["cylindrical"].Int(), 1);
  // The refused change while open leaves the extension at 1 in the state after the stitch too.
  EXPECT_EQ(s.State(1)["hostExtensions"]["cylindrical"].Int(), 1);
  EXPECT_EQ(s.State(0)["hostExtensions"]["handover32"].Int(), 1);
  const std::vector<Value> stitches = s.With("stitch");
  ASSERT_EQ(stitches.size(), 1u);
  EXPECT_EQ(stitches[0]["stitch"]["result"].Int(), 0);
  // With cylindrical kept, the stitched panorama is 292 wide and as high as the images, 150.
  EXPECT_EQ(stitches[0]["stitch"]["width"].Int(), 292);
  EXPECT_EQ(stitches[0]["stitch"]["height"].Int(), 150);

  // Without the option the first state line is the same but for the
  // extension's value.
  const Session plain = Run("open $D/a.png $D/b.png\nstate\n", lens);
  ASSERT_EQ(plain.outcome.status, 0) << plain.outcome.err;
  // Cuts the first state line out of the raw output, from its "{"state":" opening up to its
  // newline.
  auto stateLine = [](const std::string& out) {
    const std::size_t at = out.find("{\"state\":");
    return out.substr(at, out.find('\n', at) - at);
  };
  std::string kept = stateLine(s.outcome.out);
  const std::string flag = "\"hostExtensions\":{\"cylindrical\":";
  ASSERT_NE(kept.find(flag + "1,"), std::string::npos) << kept;
  // flag.size() + 2 covers the flag plus "1,", so `..."cylindrical":1,` becomes
  // `..."cylindrical":0,` and the rest of the line must then match the plain session exactly.
  kept.replace(kept.find(flag + "1,"), flag.size() + 2, flag + "0,");
  EXPECT_EQ(kept, stateLine(plain.outcome.out));
}

TEST_F(ScriptCliTest, TheCellMenuAndTheDialogsItOpensAreReportedWithTheAnswers) {
  // Each menu answer is queued before the rclick that opens the menu. The last lines select empty
  // cell 5 and press Alt+Enter.
  const Session s = Run(
      "open $D/a.png\nchoose-menu 32771\nrclick 0\n"
      "choose-menu 32771\nrclick 5\n"
      "choose-menu 32774\nchoose-file cancel\nrclick 5\n"
      "cell 5\nkey Return alt\n");
  ASSERT_EQ(s.outcome.status, 0) << s.outcome.err;
  const std::vector<Value> menus = s.With("menu");
  ASSERT_EQ(menus.size(), 3u);
  const Value items = menus[0]["menu"]["items"];
  // Seven items: properties first, then a separator, then the browse command, with the rest
  // unchecked.
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[0]["id"].Int(), 32771);
  EXPECT_EQ(items[0]["text"].text, "&Vlastnosti\tAlt+Enter");
  EXPECT_FALSE(items[0]["grayed"].boolean);
  EXPECT_TRUE(items[1]["separator"].boolean);
  EXPECT_EQ(items[2]["id"].Int(), 32774);
  EXPECT_EQ(menus[0]["answer"].Int(), 32771);
  // An empty cell has no properties to show: the grayed item chooses
  // nothing.
  EXPECT_TRUE(menus[1]["menu"]["items"][0]["grayed"].boolean);
  // The queued 32771 cannot pick the grayed item, so the second menu answers null and no
  // properties dialog opens.
  EXPECT_TRUE(menus[1]["answer"].IsNull());
  EXPECT_EQ(menus[2]["answer"].Int(), 32774);

  const std::vector<Value> properties = s.With("dialog");
  // Only the first menu's properties command opens dialog 2001; the empty cell's does not.
  ASSERT_EQ(properties.size(), 1u);
  EXPECT_EQ(properties[0]["dialog"].Int(), 2001);
  EXPECT_EQ(properties[0]["texts"]["3001"].text, dir_.File("a.png"));
  // a.png's size as the properties dialog shows it.
  EXPECT_EQ(properties[0]["texts"]["3003"].text, "200 x 150 pixelů");

  const std::vector<Value> files = s.With("filedialog");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]["filedialog"]["filter"].text,
            "Soubory obrázků (*.jpg;*.tif;*.bmp;)|*.jpg; *.tif; *.bmp|Všechny soubory (*.*)|*.*||");
  // choose-file cancel gives a null answer, and nothing is inserted.
  EXPECT_TRUE(files[0]["answer"].IsNull());

  // Alt+Enter asks for the properties of the empty cell 5: a beep instead.
  ASSERT_TRUE(s.lines.back().Has("beep")) << s.outcome.out;
  // The beep is the last line and carries the value 0.
  EXPECT_EQ(s.lines.back()["beep"].Int(), 0);
}

// ---------------------------------------------------------------------------
// What the cells show, and screenshots

TEST_F(ScriptCliTest, CellsTellTheirPreviewThumbnailAndHowManyThumbnailsTheyMade) {
  // Cells 0 and 1 are filled. click 4002 unfolds the panel; 4015 switches to large cells and 4014
  // back to small ones.
  const Session s = Run(
      "open $D/a.png $D/b.png\nstate\nstate\n"
      "click 4002\nclick 4015\nstate\nclick 4014\nstate\n");
  ASSERT_EQ(s.outcome.status, 0) << s.outcome.err;
  struct Expected {
    std::size_t stateLine;
    int thumbnailWidth, thumbnailHeight;
    long long made;
  };
  // Small cells, the same again with nothing changed (no thumbnail made
  // anew), large cells, small again: each switch remakes each thumbnail once.
  const Expected cases[] = {{0, 62, 46, 1}, {1, 62, 46, 1}, {2, 142, 107, 2}, {3, 62, 46, 3}};
  for (const Expected& c : cases) {
    SCOPED_TRACE("state line " + std::to_string(c.stateLine));
    const Value cells = s.State(c.stateLine)["cells"];
    for (std::size_t cell : {0u, 1u}) {
      // The preview stays 159 x 119 in both cell sizes; only the thumbnail changes.
      EXPECT_EQ(cells[cell]["preview"][0].Int(), 159);
      EXPECT_EQ(cells[cell]["preview"][1].Int(), 119);
      EXPECT_EQ(cells[cell]["thumbnail"][0].Int(), c.thumbnailWidth);
      EXPECT_EQ(cells[cell]["thumbnail"][1].Int(), c.thumbnailHeight);
      EXPECT_EQ(cells[cell]["thumbnailsMade"].Int(), c.made);
    }
    // Cell 2 is empty: no preview, no thumbnail and a count of 0.
    EXPECT_TRUE(cells[2]["preview"].IsNull());
    EXPECT_TRUE(cells[2]["thumbnail"].IsNull());
    EXPECT_EQ(cells[2]["thumbnailsMade"].Int(), 0);
  }
}

TEST_F(ScriptCliTest, ScreenshotsShowTheDialogAndTheModalWindowAboveItOnTheDesktop) {
  // screenshot-modal, like an answer, is queued before the rclick whose properties dialog it
  // photographs. The last screenshot goes to a folder that does not exist.
  const Session s = Run(
      "open $D/a.png $D/b.png\nscreenshot $D/dialog.png\n"
      "cell 0\nchoose-menu 32771\nscreenshot-modal $D/modal.png\nrclick 0\nstate\n"
      "screenshot $D/missing/folder.png\n");
  ASSERT_EQ(s.outcome.status, 0) << s.outcome.err;
  const std::vector<Value> shots = s.With("screenshot");
  ASSERT_EQ(shots.size(), 3u);
  const Rect window = Window(s.State(0));

  // The dialog alone: its window rectangle, as painted.
  EXPECT_TRUE(shots[0]["written"].boolean);
  // A plain screenshot covers exactly the dialog's window, and the PNG has the window's size.
  EXPECT_EQ(RectOf(shots[0]["area"]), window);
  OwnedImage dialog;
  std::string error;
  ASSERT_TRUE(LoadImageFile(dir_.File("dialog.png"), dialog.get(), &error)) << error;
  EXPECT_EQ(dialog->width, Width(window));
  EXPECT_EQ(dialog->height, Height(window));

  // The properties dialog was photographed before its answer, above the
  // Panorama dialog: the picture holds both windows, and what neither
  // covers is the desktop.
  const std::vector<std::string> order = [&] {
    std::vector<std::string> keys;
    for (const Value& line : s.lines) {
      if (line.Has("screenshot")) keys.push_back("screenshot");
      if (line.Has("dialog")) keys.push_back("dialog");
    }
    return keys;
  }();
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[1], "screenshot");
  EXPECT_EQ(order[2], "dialog");
  EXPECT_TRUE(shots[1]["written"].boolean);
  const Rect area = RectOf(shots[1]["area"]);
  // The modal picture's area contains the whole Panorama dialog and reaches past it, because the
  // properties dialog is partly outside.
  EXPECT_LE(area[0], window[0]);
  EXPECT_LE(area[1], window[1]);
  EXPECT_GE(area[2], window[2]);
  EXPECT_GE(area[3], window[3]);
  EXPECT_NE(area, window) << "the properties dialog lies partly outside the Panorama dialog";
  OwnedImage modal;
  ASSERT_TRUE(LoadImageFile(dir_.File("modal.png"), modal.get(), &error)) << error;
  ASSERT_EQ(modal->width, Width(area));
  ASSERT_EQ(modal->height, Height(area));
  // The corner furthest from the modal dialog's top-left belongs to
  // neither window when the two are offset diagonally; otherwise one of
  // them covers it and the check is about the Panorama dialog's own pixels.
  auto pixel = [](const OwnedImage& image, int x, int y) {
    const unsigned char* p = image.At(x, y);
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // When the area reaches left of the window but shares its bottom, the picture's bottom-left
  // corner lies outside both windows; the top-right case is the mirror image. The colour the test
  // expects there is the one it gives for uncovered parts.
  const bool bottomLeftUncovered = area[0] < window[0] && area[3] == window[3];
  const bool topRightUncovered = area[1] < window[1] && area[2] == window[2];
  if (bottomLeftUncovered) {
    EXPECT_EQ(pixel(modal, 0, modal->height - 1), (std::array<int, 3>{58, 110, 165}));
  }
  if (topRightUncovered) {
    EXPECT_EQ(pixel(modal, modal->width - 1, 0), (std::array<int, 3>{58, 110, 165}));
  }
  EXPECT_TRUE(bottomLeftUncovered || topRightUncovered);
  // The Panorama dialog's lower right corner (its frame) is the same in
  // both pictures.
  EXPECT_EQ(pixel(modal, modal->width - 1 - (area[2] - window[2]),
                  modal->height - 1 - (area[3] - window[3])),
            pixel(dialog, dialog->width - 1, dialog->height - 1));

  // A file that cannot be written is told, and the session goes on.
  EXPECT_FALSE(shots[2]["written"].boolean);
  // The failed screenshot still prints a line with an error, and the status stays 0.
  EXPECT_FALSE(shots[2]["error"].text.empty());
}

TEST_F(ScriptCliTest, ScreenshotsNeedAnOpenDialogAndAPngPath) {
  // Without an open dialog the command cannot be carried out, so the status is 1.
  const Session notOpen = Run("screenshot $D/x.png\n");
  EXPECT_EQ(notOpen.outcome.status, 1);
  EXPECT_NE(notOpen.outcome.err.find("not open"), std::string::npos) << notOpen.outcome.err;
  // A .jpg path, a missing path and two arguments to screenshot-modal are syntax errors: status 2
  // with nothing printed.
  for (const char* script : {"screenshot $D/x.jpg\n", "screenshot\n", "screenshot-modal a b.png\n"}) {
    const Session bad = Run(script);
    EXPECT_EQ(bad.outcome.status, 2) << script;
    EXPECT_TRUE(bad.lines.empty()) << script;
  }
}

// ---------------------------------------------------------------------------
// Drag and drop

TEST_F(ScriptCliTest, DraggedCellsMoveAndAHeldDragShowsItsImageHighlightAndEffects) {
  // State 0 after opening, 1 after moving cells, 2 while a drag from cell 5 is held over 10, 3
  // after moving on to 11 and leaving.
  const Session s = Run(
      "open $D/a.png $D/b.png\nstate\ndrag 0 5\nstate\n"
      "cell 5\ndrag-hover 10\nstate\ndrag-hover 11\ndrag-leave\nstate\n");
  ASSERT_EQ(s.outcome.status, 0) << s.outcome.err;
  auto paths = [](const Value& state) {
    std::vector<std::string> occupied;
    for (std::size_t k = 0; k < state["cells"].size(); ++k) {
      const Value cell = state["cells"][k];
      occupied.push_back(cell["path"].IsNull() ? "" : cell["path"].text);
    }
    return occupied;
  };
  // Both opened images are selected; dragged from cell 0 to cell 5 they
  // land in 5 and 6.
  const std::vector<std::string> moved = paths(s.State(1));
  EXPECT_EQ(moved[5], dir_.File("a.png"));
  EXPECT_EQ(moved[6], dir_.File("b.png"));
  EXPECT_EQ(moved[0], "");
  EXPECT_TRUE(s.State(1)["dragImage"].IsNull());

  // Held over cell 10: cell 5's drag image, the highlight on 10 alone, and
  // the move effect.
  const Value held = s.State(2);
  ASSERT_FALSE(held["dragImage"].IsNull());
  const Value thumbnail = held["cells"][5]["thumbnail"];
  EXPECT_EQ(held["dragImage"]["size"][0].Int(), thumbnail[0].Int());
  // The hotspot is the thumbnail's centre; with a 62 x 46 thumbnail it is 31, 23.
  EXPECT_EQ(held["dragImage"]["hotspot"][0].Int(), thumbnail[0].Int() / 2);
  EXPECT_EQ(held["dragImage"]["hotspot"][1].Int(), thumbnail[1].Int() / 2);
  for (std::size_t k = 0; k < 16; ++k) {
    EXPECT_EQ(held["cells"][k]["highlighted"].boolean, k == 10) << k;
  }
  EXPECT_EQ(held["lastEffect"].Int(), 2);
  // Resting over cell 10 must not scroll the grid.
  EXPECT_EQ(held["scroll"][1].Int(), 0);

  // Taken away: nothing moved, nothing highlighted, the image gone.
  const Value after = s.State(3);
  EXPECT_EQ(paths(after), moved);
  EXPECT_TRUE(after["dragImage"].IsNull());
  for (std::size_t k = 0; k < 16; ++k) EXPECT_FALSE(after["cells"][k]["highlighted"].boolean);

  // The effects shown on the way, each change once: the move effect over
  // cells 10 and 11 while held, none outside at the end.
  std::vector<std::pair<long long, long long>> shown;
  // Only dragover lines after the first state line are taken, with a null cell recorded as -1.
  for (const Value& line : s.After("state")) {
    if (!line.Has("dragover")) continue;
    const Value over = line["dragover"];
    shown.emplace_back(over["cell"].IsNull() ? -1 : over["cell"].Int(), over["effect"].Int());
  }
  // The effect is reported when it changes, so resting over cell 10 reports it once.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), std::make_pair(10LL, 2LL)), 1)
      << "resting over a cell tells its effect once";
  EXPECT_NE(std::find(shown.begin(), shown.end(), std::make_pair(11LL, 2LL)), shown.end());
  // The final report after drag-leave is no cell and no effect.
  EXPECT_EQ(shown.back(), std::make_pair(-1LL, 0LL));
}

TEST_F(ScriptCliTest, FilesHoveredShowTheCopyEffectAndDroppedFilesGoIntoTheirCells) {
  // hover-files only hovers; the two drop-files commands insert the files.
  const Session s = Run(
      "open\nhover-files 3 $D/a.png\nstate\n"
      "drop-files 3 wide $D/a.png $D/b.png\ndrop-files 12 $D/c.png\nstate\n");
  ASSERT_EQ(s.outcome.status, 0) << s.outcome.err;
  const std::vector<Value> over = s.With("dragover");
  ASSERT_GE(over.size(), 1u);
  EXPECT_EQ(over[0]["dragover"]["cell"].Int(), 3);
  // Hovering files shows effect 1, whereas moving cells shows 2.
  EXPECT_EQ(over[0]["dragover"]["effect"].Int(), 1);
  const Value hovered = s.State(0);
  for (std::size_t k = 0; k < 16; ++k) {
    EXPECT_TRUE(hovered["cells"][k]["path"].IsNull()) << "hovering drops nothing";
    EXPECT_FALSE(hovered["cells"][k]["highlighted"].boolean) << "the highlight went with it";
  }
  EXPECT_EQ(hovered["lastEffect"].Int(), 1);
  const Value dropped = s.State(1);
  EXPECT_EQ(dropped["cells"][3]["path"].text, dir_.File("a.png"));
  // Dropping two files at cell 3 fills cells 3 and 4 in order.
  EXPECT_EQ(dropped["cells"][4]["path"].text, dir_.File("b.png"));
  EXPECT_EQ(dropped["cells"][12]["path"].text, dir_.File("c.png"));
  // After the drop, lastEffect is 0, not the copy effect shown while hovering.
  EXPECT_EQ(dropped["lastEffect"].Int(), 0) << "the grid's drop reports no effect";
}

TEST_F(ScriptCliTest, AHeldDragScrollsWithTheClockAndTakesOnlyWhatFitsADrag) {
  // Large cells make the grid taller than its window; the drag rests on
  // the bottom row's cells, near the lower edge.
  const Session s = Run(
      "open $D/a.png\nclick 4002\nclick 4015\nclick 4002\ncell 0\n"
      "drag-hover 8\nstate\nadvance 1000\nstate\ndrag-leave\n");
  ASSERT_EQ(s.outcome.status, 0) << s.outcome.err;
  EXPECT_TRUE(s.State(0)["grid"]["large"].boolean);
  const long long before = s.State(0)["scroll"][1].Int();
  const long long after = s.State(1)["scroll"][1].Int();
  EXPECT_EQ(before, 0);
  // advance 1000 moves the clock on; while the drag rests in the lower band the grid scrolls down.
  EXPECT_GT(after, before) << "resting in the bottom band for a second scrolls down";

  const Session refused = Run("open $D/a.png\ndrag-hover 5\nclick 1\n");
  // Clicking the stitch button while a drag is held cannot be carried out.
  EXPECT_EQ(refused.outcome.status, 1);
  EXPECT_NE(refused.outcome.err.find("a drag is held"), std::string::npos) << refused.outcome.err;
  const Session notSelected = Run("open $D/a.png $D/b.png\ncell 1\ndrag 0 5\n");
  EXPECT_EQ(notSelected.outcome.status, 1);
  // Cell 1 is selected alone, so dragging from cell 0 is refused.
  EXPECT_NE(notSelected.outcome.err.find("not selected"), std::string::npos);
  const Session noDrag = Run("open\ndrag-leave\n");
  EXPECT_EQ(noDrag.outcome.status, 1);
  // These fail the syntax check: drag with one cell, target 16 (the cells are 0 to 15), drop-files
  // without files, a non-numeric cell, a negative advance, and an argument to drag-leave.
  for (const char* script : {"drag 1\n", "drag 0 16\n", "drop-files 3\n", "drop-files 3 wide\n",
                             "hover-files x a.png\n", "advance -5\n", "drag-leave 3\n"}) {
    EXPECT_EQ(Run(script).outcome.status, 2) << script;
  }
}

// ---------------------------------------------------------------------------
// The script language

TEST_F(ScriptCliTest, ScriptsComeFromStdinWithCommentsBlankLinesAndQuotedPaths) {
  std::filesystem::create_directory(dir_.File("my photos"));
  std::filesystem::copy_file(dir_.File("a.png"), dir_.File("my photos/a #1.png"));
  // The script has a comment line, a blank line, leading spaces, a quoted path containing a space
  // and "#", a trailing comment, a CRLF ending and a tab-indented command.
  const Session s = RunFromStdin(
      "# a session\n\n   open \"$D/my photos/a #1.png\"   # one image\r\n\tcurrent\n");
  ASSERT_EQ(s.outcome.status, 0) << s.outcome.err;
  // Four lines: the quoted file's load first, the open line third, and current last. Comments and
  // blank lines print nothing.
  ASSERT_EQ(s.lines.size(), 4u) << s.outcome.out;
  // "#" inside quotes belongs to the path and does not start a comment.
  EXPECT_EQ(s.lines[0]["path"].text, dir_.File("my photos/a #1.png"));
  EXPECT_EQ(s.lines[0]["result"].Int(), 0);
  EXPECT_TRUE(s.lines[2]["open"].boolean);
  EXPECT_TRUE(s.lines[3]["current"].boolean);
}

TEST_F(ScriptCliTest, SyntaxErrorsNameTheirLineAndNothingRuns) {
  struct Case {
    const char* script;
    const char* mention;
  };
  const Case cases[] = {
      {"open $D/a.png\nfrobnicate\n", "line 2: unknown command 'frobnicate'"},
      {"open $D/a.png\n\n# c\ncell 16\n", "line 4: cell: '16'"},
      {"open\ncell 3 meta\n", "line 2: cell: 'meta' is not ctrl, alt or shift"},
      {"key Hyper\n", "line 1: key: 'Hyper'"},
      {"answer maybe\n", "line 1: answer: 'maybe'"},
      {"finish later\n", "line 1: finish: 'later'"},
      {"choose-menu -3\n", "line 1: choose-menu"},
      {"drag-edge middle 1 1\n", "line 1: drag-edge: 'middle'"},
      {"resize 10\n", "line 1: resize: expects a width and a height"},
      {"cancel-at 101\n", "line 1: cancel-at"},
      {"host-enable 2\n", "line 1: host-enable"},
      {"post-message -1 2\n", "line 1: post-message"},
      {"host-result $D/a.png\n", "line 1: host-result"},
      {"output $D/out.gif\n", "line 1: output: the path must end in"},
      {"state now\n", "line 1: state: expects no arguments"},
      {"host-option cylindrical\n", "line 1: host-option: expects a name and a value"},
      {"host-option cylindrical on\n", "line 1: host-option: 'on' is not a whole number"},
      {"open \"$D/a.png\n", "line 1: a quoted word is not closed"},
  };
  for (const Case& test : cases) {
    const Session s = Run(test.script);
    EXPECT_EQ(s.outcome.status, 2) << test.script;
    EXPECT_NE(s.outcome.err.find(test.mention), std::string::npos)
        << test.script << ": " << s.outcome.err;
    // Stdout stays empty even when valid commands come before the bad line, so the whole script is
    // checked before anything runs.
    EXPECT_EQ(s.outcome.out, "") << test.script;
  }
}

TEST_F(ScriptCliTest, ACommandThatCannotBeCarriedOutStopsTheScriptAtItsLine) {
  struct Case {
    const char* script;
    const char* mention;
    std::size_t lines;  // printed before it stopped
  };
  // lines counts what was printed before the stop. In the last case open, state and the posted
  // message's box give 3, while resize and hover print nothing; the second close left no dialog
  // for drag-edge.
  const Case cases[] = {
      {"click 1\nstate\n", "line 1: the dialog is not open", 0},
      {"open\nclose\nclose\nstate\n", "line 3: the dialog is not open", 1},
      {"open\nclick 9999\nstate\n", "line 2: the dialog has no control 9999", 1},
      {"open\nhost-enable 0\nclick 1\nstate\n", "line 3: control 1 takes no input now", 1},
      {"open\nstate\nresize 600 600\nhover\npost-message 0 108\nclose\ndrag-edge left 5 5\n",
       "line 7: the dialog is not open", 3},
  };
  for (const Case& test : cases) {
    const Session s = Run(test.script);
    EXPECT_EQ(s.outcome.status, 1) << test.script;
    EXPECT_NE(s.outcome.err.find(test.mention), std::string::npos)
        << test.script << ": " << s.outcome.err;
    // Status 1 with earlier output kept tells a runtime stop apart from a syntax error.
    EXPECT_EQ(s.lines.size(), test.lines) << test.script << ": " << s.outcome.out;
  }
}

TEST_F(ScriptCliTest, BadArgumentsAndUnreadableScriptsAreRefused) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string mention;
  };
  // Usage errors give status 2; a script file that cannot be read gives 1, and its path is named.
  const Case cases[] = {
      {{"script", "one.txt", "two.txt"}, 2, "one script file at most"},
      {{"script", "--frobnicate"}, 2, "unknown option --frobnicate"},
      {{"script", "--focal", "wide"}, 2, "--focal needs a number"},
      {{"script", dir_.File("gone.txt")}, 1, "cannot read " + dir_.File("gone.txt")},
  };
  for (const Case& test : cases) {
    const Outcome outcome = testing_run::Run(RIVOZA_CLI, test.args, dir_.path());
    EXPECT_EQ(outcome.status, test.status) << test.mention;
    EXPECT_NE(outcome.err.find(test.mention), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "") << test.mention;
  }
}

TEST_F(ScriptCliTest, HelpDescribesEveryCommand) {
  // Both the command's own help and the top-level help must list each usage, indented by six
  // spaces.
  const Outcome own = testing_run::Run(RIVOZA_CLI, {"script", "--help"}, dir_.path());
  const Outcome all = testing_run::Run(RIVOZA_CLI, {"--help"}, dir_.path());
  ASSERT_EQ(own.status, 0);
  ASSERT_EQ(all.status, 0);
  for (const char* usage :
       {"open [PATH...]", "current", "close", "state", "click ID", "cell N [ctrl] [alt] [shift]",
        "rclick N", "key NAME [ctrl] [alt] [shift]", "hover", "resize W H",
        "drag-edge SIDE DX DY", "host-enable 0|1", "post-message WPARAM LPARAM",
        "answer ok|cancel|yes|no", "choose-menu ID|none", "choose-file PATH|cancel",
        "finish keep|close|esc", "cancel-at PERCENT", "host-result PATH CODE", "output PATH",
        "host-option NAME VALUE"}) {
    EXPECT_NE(own.out.find(std::string("      ") + usage), std::string::npos) << usage;
    EXPECT_NE(all.out.find(std::string("      ") + usage), std::string::npos) << usage;
  }
}

}  // namespace
