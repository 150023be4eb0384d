/*
 * Pins the user-visible sentence of each sign-in error. One table pairs the 15 kinds with their
 * text, and two sets filled from it check that kinds with the same wording also return the same
 * storage.
 */
#include "signin/sign_in_error.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quorvane::signin {
namespace {

TEST(AuthErrorMessage, EveryKindHasItsSentence) {
  const std::pair<SignInError, std::string_view> rows[] = {
      {SignInError::NotConfigured, "Sign-in is not configured."},
      {SignInError::TimedOut, "Sign-in timed out."},
      {SignInError::StateMismatch, "Sign-in could not be completed."},
      {SignInError::Cancelled, "Sign-in was cancelled."},
      {SignInError::CodeExchangeFailed, "Sign-in could not be completed."},
      {SignInError::RefreshFailed, "The saved sign-in could not be refreshed."},
      {SignInError::SignInRequired, "Sign in again to continue."},
      {SignInError::RevocationFailed,
       "This computer is signed out. The sign-in grant could not be revoked."},
      {SignInError::CredentialStoreFailed,
       "Quorvane could not access the saved sign-in on this Windows desktop."},
      {SignInError::NetworkFailed, "The saved sign-in could not be refreshed."},
      {SignInError::InvalidTokenResponse, "Sign-in could not be completed."},
      {SignInError::ListenerFailed, "Sign-in could not be completed."},
      {SignInError::BrowserUnavailable, "The browser could not be opened."},
      {SignInError::InvalidCallback, "Sign-in could not be completed."},
      {SignInError::RandomUnavailable, "Sign-in could not be completed."},
  };
  // Pointers compare by address here, while the string_view set below compares by content. Equal
  // sizes therefore mean one stored copy for each distinct sentence.
  std::set<const char*> storage;
  std::set<std::string_view> sentences;
  for (const auto& [kind, sentence] : rows) {
    SCOPED_TRACE(static_cast<int>(kind));
    EXPECT_EQ(auth_error_message(kind), sentence);
    storage.insert(auth_error_message(kind).data());
    sentences.insert(sentence);
  }
  // The last of 15 kinds counted from 0. A kind inserted before it shifts this value, a reminder
  // to add a row and adjust the counts.
  EXPECT_EQ(static_cast<int>(SignInError::RandomUnavailable), 14);
  // Nine sentences, each kept once: kinds that share a sentence share its storage.
  EXPECT_EQ(sentences.size(), 9u);
  EXPECT_EQ(storage.size(), 9u);
}

}  // namespace
}  // namespace quorvane::signin
