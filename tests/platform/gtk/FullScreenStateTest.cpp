// SPDX-License-Identifier: GPL-2.0-or-later
// The GTK form's full-screen state against a window manager that answers late: any order of
// presses and answers ends where the last press asks, one request at a time is on its way, and
// the bounds go out only while the window manager shows the window windowed.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>

#include "FullScreen.h"

namespace {
using gtkbackend::FullScreenState;
using Request = FullScreenState::Request;

// The form's state beside a window manager that takes requests in order, each when the test
// says, and reports a change of its state only when there is one.
class Session {
 public:
  // F11: the program asks for the other state.
  void Press() { Send(FState.Want(!FState.Wanted())); }
  // The window manager takes the oldest request on its way.
  void Answer() {
    if (FQueue.empty()) return;
    const bool wanted = FQueue.front();
    FQueue.pop_front();
    if (wanted == FShown) return;
    FShown = wanted;
    Send(FState.Shown(FShown));
  }
  // The window manager changes the state by itself (a pager, its own rule).
  void Change(bool fullScreen) {
    FShown = fullScreen;
    Send(FState.Shown(FShown));
  }
  // The window manager drops the request on its way, and the form's timer runs out.
  void Timeout() {
    FQueue.clear();
    FState.TimedOut(FShown);
    Send(Request::None);
  }
  // The window manager answers everything that is on its way.
  void Drain() {
    while (!FQueue.empty()) Answer();
  }

  const FullScreenState& State() const { return FState; }
  bool WmFullScreen() const { return FShown; }
  std::size_t MostOnTheirWay() const { return FMostOnTheirWay; }
  int Releases() const { return FReleases; }
  int ReleasesInFullScreen() const { return FReleasesInFullScreen; }
  int Requests() const { return FRequests; }

 private:
  // What the form does with the state's answer: a request, or the held bounds sent when it is
  // settled windowed.
  void Send(Request request) {
    if (request == Request::None) {
      if (!FState.Wanted() && !FState.Leaving()) {
        ++FReleases;
        if (FShown) ++FReleasesInFullScreen;
      }
      return;
    }
    ++FRequests;
    FQueue.push_back(request == Request::Enter);
    FMostOnTheirWay = std::max(FMostOnTheirWay, FQueue.size());
  }

  FullScreenState FState;
  std::deque<bool> FQueue;
  bool FShown = false;
  std::size_t FMostOnTheirWay = 0;
  int FReleases = 0;
  int FReleasesInFullScreen = 0;
  int FRequests = 0;
};

// P: a press, A: the window manager's next answer, T: it drops the request and the timer runs
// out, F and W: the window manager goes full screen or windowed by itself.
void Play(Session& s, const std::string& steps) {
  for (const char step : steps) {
    switch (step) {
      case 'P':
        s.Press();
        break;
      case 'A':
        s.Answer();
        break;
      case 'T':
        s.Timeout();
        break;
      case 'F':
        s.Change(true);
        break;
      case 'W':
        s.Change(false);
        break;
      default:
        FAIL() << "unknown step " << step;
    }
  }
}

struct Case {
  const char* steps;
  bool fullScreen;  // where it ends, the window manager's answers all in
  int requests;     // how many requests the window manager saw
};

TEST(FullScreenState, EndsWhereTheLastPressAsksWhateverTheOrderOfAnswers) {
  const Case cases[] = {
      {"PA", true, 1},
      {"PAPA", false, 2},
      // A press while the answer to the one before is still on its way waits for it.
      {"PPA", false, 2},
      {"PPAA", false, 2},
      {"PAPPA", true, 3},
      {"PPPA", true, 1},
      {"PPPPA", false, 2},
      {"PAPAPAPA", false, 4},
      // No answer in time: what the window shows stands until the next press.
      {"PT", false, 1},
      {"PTP", false, 1},
      {"PTPP", true, 2},
      // A full screen the window manager made by itself: the next press that asks for the window
      // back asks the window manager to leave it.
      {"FPP", false, 1},
      {"PAW", false, 1},
      {"PAWPP", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    Session s;
    Play(s, c.steps);
    s.Drain();
    EXPECT_EQ(s.WmFullScreen(), c.fullScreen);
    EXPECT_EQ(s.Requests(), c.requests);
    EXPECT_LE(s.MostOnTheirWay(), 1u) << "two requests on their way at once";
    EXPECT_EQ(s.ReleasesInFullScreen(), 0)
        << "bounds sent while the window manager held the window";
    EXPECT_FALSE(s.State().Awaiting());
    EXPECT_EQ(s.State().Leaving(), false);
  }
}

TEST(FullScreenState, TheBoundsGoOutOnceWindowedAgainAndNotBefore) {
  Session s;
  Play(s, "PAP");
  EXPECT_TRUE(s.State().Leaving()) << "the window manager has not let go yet";
  EXPECT_EQ(s.Releases(), 0);
  s.Answer();
  EXPECT_FALSE(s.State().Leaving());
  EXPECT_EQ(s.Releases(), 1);
  EXPECT_FALSE(s.WmFullScreen());

  // Back and forth before the window manager answers anything: nothing goes out in between.
  Session t;
  Play(t, "PPPP");
  EXPECT_EQ(t.Releases(), 0);
  t.Drain();
  EXPECT_EQ(t.Releases(), 1);
  EXPECT_EQ(t.ReleasesInFullScreen(), 0);
}

// Fifty presses, as fast as keys go, with the window manager's answers falling anywhere between
// them: the window ends windowed with its bounds sent while windowed, on every interleaving tried.
TEST(FullScreenState, FiftyPressesWithAnswersAnywhereBetweenEndWindowed) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::bernoulli_distribution answerNow(seed % 3 == 0 ? 0.2 : 0.6);
    Session s;
    std::string steps;
    for (int press = 0; press < 50; ++press) {
      steps += 'P';
      while (answerNow(random)) steps += 'A';
    }
    Play(s, steps);
    s.Drain();
    EXPECT_FALSE(s.WmFullScreen()) << steps;
    EXPECT_FALSE(s.State().Wanted());
    EXPECT_FALSE(s.State().Leaving());
    EXPECT_GE(s.Releases(), 1) << steps;
    EXPECT_EQ(s.ReleasesInFullScreen(), 0) << steps;
    EXPECT_LE(s.MostOnTheirWay(), 1u) << steps;
  }
}

}  // namespace
