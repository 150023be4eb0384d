#pragma once
// Automatic sign-in: the flag file that remembers the choice, and the one restore of the saved
// sign-in that the first desktop_config asks for.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app_state.h"

namespace quorvane::signin {

inline constexpr std::string_view kAutomaticSignInNotSaved =
    "Automatic sign-in could not be saved.";

// Writes "enabled\n" or "disabled\n" through a temporary sibling that replaces the flag file in
// one step, creating the folder first. Every failure is the one sentence above. Callers that
// share the flag file go through set_automatic_sign_in or reset_for_sign_out, which take turns.
[[nodiscard]] std::expected<void, std::string> write_automatic_sign_in(
    const std::filesystem::path& flag_file, bool enabled);

// Sign-out's part: signed_in and automatic sign-in off and the one-time restore reset, in memory,
// then the flag file written as disabled, as one change against set_automatic_sign_in. The flag
// in memory is off even when the file cannot be written; the error is then the one sentence.
[[nodiscard]] std::expected<void, std::string> reset_for_sign_out(shell::AppState& state);

// Whether the user counts as signed in for desktop_config. With automatic sign-in on, the first
// call after start (or after a sign-out) restores the saved sign-in; later calls answer from
// what it found. Never fails. Its two halves follow.
[[nodiscard]] bool restore_sign_in_once(shell::AppState& state);

// The answer when it needs no restore attempt (signed in, a cached token, automatic sign-in off,
// or an attempt already made or running); otherwise nullopt, and the attempt is marked as
// started: the caller then runs attempt_sign_in_restore, which may wait on the network.
[[nodiscard]] std::optional<bool> sign_in_restore_decided(shell::AppState& state);
// The attempt, and its result recorded. Takes no lock of the restore while it waits.
[[nodiscard]] bool attempt_sign_in_restore(shell::AppState& state);

}  // namespace quorvane::signin
