/*
 * Sends events to handle_run_event on a FakeApp and checks the returned outcome together with what
 * was done to the app: exit codes, window calls and the quit flag. Two flags of the app state,
 * background_running and quit_requested, steer the decisions, and a menu event can set the second
 * one for the events that follow. The last test covers setup_main_window, which creates the window
 * and installs its navigation guard.
 */
#include "window/run_events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_app.h"
#include "window/main_window.h"

namespace quorvane::window {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::FakeApp;

struct ExitCase {
  std::optional<int> code;
  bool background_running;
  bool quit_requested;
  RunEventOutcome outcome;
};

TEST(HandleRunEventTest, ExitRequestsArePreventedOnlyWithoutCodeWhileRunningInBackground) {
  // What counts is whether a code is present, not its value: 0 proceeds just as 3 does. Without a
  // code the request is prevented in a single combination, running in background with no quit
  // requested.
  const ExitCase cases[] = {
      {std::nullopt, false, false, RunEventOutcome::proceed},
      {std::nullopt, true, false, RunEventOutcome::prevent},
      {std::nullopt, true, true, RunEventOutcome::proceed},
      {std::nullopt, false, true, RunEventOutcome::proceed},
      {0, true, false, RunEventOutcome::proceed},
      {3, true, false, RunEventOutcome::proceed},
  };
  for (const auto& c : cases) {
    FakeApp app;
    app.app_state.background_running = c.background_running;
    app.app_state.quit_requested = c.quit_requested;
    EXPECT_EQ(handle_run_event(app, ExitRequested{c.code}), c.outcome)
        << "code " << c.code.value_or(-1) << " background " << c.background_running << " quit "
        << c.quit_requested;
    // Deciding about an exit request must not itself ask the app to exit.
    EXPECT_THAT(app.exit_codes, IsEmpty());
  }
}

TEST(HandleRunEventTest, CloseOfMainHidesItWhileRunningInBackground) {
  FakeApp app;
  auto& main = app.add_window("main");
  main.snap.visible = true;
  app.app_state.background_running = true;
  EXPECT_EQ(handle_run_event(app, WindowCloseRequested{"main"}), RunEventOutcome::prevent);
  EXPECT_FALSE(main.snap.visible);

  // A failure to hide changes nothing about the decision.
  main.hide_fails = true;
  EXPECT_EQ(handle_run_event(app, WindowCloseRequested{"main"}), RunEventOutcome::prevent);

  // A requested quit outweighs running in the background, so the same close now goes ahead.
  app.app_state.quit_requested = true;
  EXPECT_EQ(handle_run_event(app, WindowCloseRequested{"main"}), RunEventOutcome::proceed);
}

TEST(HandleRunEventTest, CloseGoesAheadNormallyAndForOtherWindows) {
  FakeApp app;
  auto& main = app.add_window("main");
  auto& other = app.add_window("other");
  EXPECT_EQ(handle_run_event(app, WindowCloseRequested{"main"}), RunEventOutcome::proceed);
  app.app_state.background_running = true;
  EXPECT_EQ(handle_run_event(app, WindowCloseRequested{"other"}), RunEventOutcome::proceed);
  // A close that proceeds is left to the caller: the handler makes no call on either window.
  EXPECT_THAT(main.calls, IsEmpty());
  EXPECT_THAT(other.calls, IsEmpty());
}

TEST(HandleRunEventTest, QuitMenuItemsSetTheFlagAndExitWithZero) {
  for (const char* id : {"quit-quorvane", "tray-quit"}) {
    FakeApp app;
    app.app_state.background_running = true;
    // The outcome of the menu event is not checked here. Its effect is the flag, which the exit
    // request below relies on: with background_running true and the flag unset, that request would
    // be prevented.
    handle_run_event(app, MenuItemChosen{id});
    EXPECT_TRUE(app.app_state.quit_requested) << id;
    EXPECT_THAT(app.exit_codes, ElementsAre(0)) << id;
    // The exit request that follows goes ahead even in the background.
    EXPECT_EQ(handle_run_event(app, ExitRequested{std::nullopt}), RunEventOutcome::proceed);
  }
}

TEST(HandleRunEventTest, TrayOpenRestoresShowsAndFocusesInThatOrderDespiteFailures) {
  FakeApp app;
  auto& main = app.add_window("main");
  main.snap.minimized = true;
  // Two of the three steps fail, yet all three are expected, so an error in one must not stop the
  // next.
  main.unminimize_fails = true;
  main.show_fails = true;
  handle_run_event(app, MenuItemChosen{"tray-open"});
  EXPECT_THAT(main.calls, ElementsAre("unminimize", "show", "set_focus"));
  EXPECT_FALSE(app.app_state.quit_requested);

  // With no main window the tray item has nothing to act on and must do no harm. Ids are compared
  // with case, so "Quit-Quorvane" is not the quit item.
  FakeApp without_main;
  handle_run_event(without_main, MenuItemChosen{"tray-open"});
  handle_run_event(without_main, MenuItemChosen{"Quit-Quorvane"});
  EXPECT_THAT(without_main.exit_codes, IsEmpty());
  EXPECT_FALSE(without_main.app_state.quit_requested);
}

TEST(SetupMainWindowTest, OpensTheGuardedPageWindow) {
  FakeApp app;
  ASSERT_TRUE(setup_main_window(app));
  ASSERT_EQ(app.created.size(), 1u);
  const auto& s = app.created[0];
  EXPECT_EQ(s.label, "main");
  EXPECT_EQ(s.title, "Quorvane");
  EXPECT_EQ(s.url, "quorvane://localhost/index.html");
  EXPECT_EQ(s.width, 1280);
  EXPECT_EQ(s.height, 800);
  EXPECT_TRUE(s.resizable);
  // Stops here if no guard was installed, since the next lines call it.
  ASSERT_TRUE(app.navigation);
  EXPECT_TRUE(app.navigation("quorvane://localhost/app"));
  EXPECT_FALSE(app.navigation("https://example.com/"));

  FakeApp failing;
  failing.create_error = "no web view";
  EXPECT_EQ(setup_main_window(failing).error(), "no web view");
}

}  // namespace
}  // namespace quorvane::window
