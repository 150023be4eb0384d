/*
 * Checks how a sign-in is turned into text and kept as one entry in a credential store. The first
 * tests cover the JSON form alone: what the writer emits and which texts the reader accepts. The
 * later ones run load, save and delete against an in-memory fake, whose switches make single
 * operations fail and whose counters show what was attempted. Loading has three results that
 * callers must keep apart: credentials, nothing saved, or a store failure.
 */
#include "signin/stored_credentials.h"

#include <gtest/gtest.h>

#include "fake_credential_store.h"

namespace quorvane::signin {
namespace {

using testing::FakeCredentialStore;

TEST(StoredCredentialsJson, WritesTheCompactForm) {
  // The writer uses a fixed member order and no spaces, so equal credentials give equal text.
  const std::string text = write_stored_credentials_json({"abc", "rt", 1'700'003'600});
  EXPECT_EQ(text, R"({"access_token":"abc","refresh_token":"rt","expires_at_unix":1700003600})");
  EXPECT_EQ(text.size(), 72u);
}

TEST(StoredCredentialsJson, EscapesExactlyWhatJsonRequires) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\"b", R"(a\"b)"},
      {"a\\b", R"(a\\b)"},
      {"\b\t\n\f\r", R"(\b\t\n\f\r)"},
      {std::string("\x01", 1), R"(\u0001)"},
      {std::string("\0", 1), R"(\u0000)"},
      {"\x1F\x0B", R"(\u001f\u000b)"},
      {"/\x7F\xC3\xA9\xE2\x80\xA8", "/\x7F\xC3\xA9\xE2\x80\xA8"},  // solidus, DEL, é, U+2028 as is
  };
  for (const auto& [token, escaped] : cases) {
    SCOPED_TRACE(escaped);
    EXPECT_EQ(write_stored_credentials_json({token, "", 0}),
              R"({"access_token":")" + escaped + R"(","refresh_token":"","expires_at_unix":0})");
    // And back again.
    const auto read = read_stored_credentials_json(write_stored_credentials_json({token, "r", 5}));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->access_token, token);
  }
  // The largest 64-bit value must keep its last digit; going through a double would round it up to
  // 18446744073709551616.
  EXPECT_EQ(write_stored_credentials_json({"", "", 18446744073709551615u}),
            R"({"access_token":"","refresh_token":"","expires_at_unix":18446744073709551615})");
}

TEST(StoredCredentialsJson, ReadFormsTable) {
  const StoredCredentials expected{"a", "r", 1'700'000'000};
  // Accepts an object in any member order, skipping unknown members, or an array of exactly three
  // values in the written order. The expiry must be a plain unsigned integer: -0 and 1.7e9 are
  // refused although their values are whole. A repeated access_token, a byte-order mark and
  // anything but whitespace after the value are refused too, while empty tokens are allowed.
  const std::pair<std::string, std::optional<StoredCredentials>> cases[] = {
      {R"({"access_token":"a","refresh_token":"r","expires_at_unix":1700000000})", expected},
      {R"(["a","r",1700000000])", expected},
      {R"({"expires_at_unix":1700000000,"refresh_token":"r","access_token":"a","x":[1,{"y":2}]})",
       expected},
      {" \r\n\t[\"a\",\"r\",1700000000]\n ", expected},
      {R"(["","",0])", StoredCredentials{"", "", 0}},
      {R"(["a","r",18446744073709551615])", StoredCredentials{"a", "r", 18446744073709551615u}},
      {"not json", std::nullopt},
      {"", std::nullopt},
      {R"(["a","r",1700000000,])", std::nullopt},
      {R"(["a","r",1700000000] x)", std::nullopt},
      {R"(["a","r",1700000000,4])", std::nullopt},
      {R"(["a","r"])", std::nullopt},
      {R"({"access_token":"a","refresh_token":"r","expires_at_unix":"1700000000"})", std::nullopt},
      {R"({"access_token":"a","refresh_token":"r","expires_at_unix":-1})", std::nullopt},
      {R"({"access_token":"a","refresh_token":"r","expires_at_unix":-0})", std::nullopt},
      {R"({"access_token":"a","refresh_token":"r","expires_at_unix":1.7e9})", std::nullopt},
      {R"({"access_token":"a","refresh_token":"r","expires_at_unix":1.5})", std::nullopt},
      {R"({"access_token":"a","refresh_token":"r","expires_at_unix":null})", std::nullopt},
      {R"({"access_token":"a","refresh_token":"r","expires_at_unix":18446744073709551616})",
       std::nullopt},
      {R"({"access_token":null,"refresh_token":"r","expires_at_unix":1})", std::nullopt},
      {R"({"access_token":"a","refresh_token":null,"expires_at_unix":1})", std::nullopt},
      {R"({"access_token":"a","refresh_token":"r"})", std::nullopt},
      {R"({"access_token":"a","access_token":"a","refresh_token":"r","expires_at_unix":1})",
       std::nullopt},
      {"\xEF\xBB\xBF[\"a\",\"r\",1]", std::nullopt},
      {R"("a")", std::nullopt},
  };
  for (const auto& [text, result] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_stored_credentials_json(text), result);
  }
}

// Looks at the raw text in the fake without going through the functions under test. It also
// answers while fail_read is set.
std::optional<std::string> saved(const FakeCredentialStore& store) {
  return store.get(credential_service, credential_user);
}

TEST(StoredCredentialsEntry, SaveLoadDelete) {
  auto store = std::make_shared<FakeCredentialStore>();
  // Two handles on one object: the functions take the interface, and the test keeps the fake to
  // read its counters.
  const std::shared_ptr<CredentialStore> seam = store;

  // The outer result says whether the store worked, the inner optional whether there was an entry.
  // An empty store is a success with nothing in it.
  const auto nothing = load_stored_credentials(seam);
  ASSERT_TRUE(nothing.has_value());
  EXPECT_FALSE(nothing->has_value());
  EXPECT_EQ(store->writes + store->erases, 0);

  ASSERT_TRUE(save_stored_credentials(seam, {"abc", "rt", 0}).has_value());
  EXPECT_EQ(saved(*store), R"({"access_token":"abc","refresh_token":"rt","expires_at_unix":0})");
  const auto loaded = load_stored_credentials(seam);
  ASSERT_TRUE(loaded.has_value() && loaded->has_value());
  EXPECT_EQ(**loaded, (StoredCredentials{"abc", "rt", 0}));

  ASSERT_TRUE(delete_stored_credentials(seam).has_value());
  EXPECT_FALSE(saved(*store).has_value());
  EXPECT_TRUE(delete_stored_credentials(seam).has_value());  // nothing left to delete
}

TEST(StoredCredentialsEntry, OtherMembersAreDroppedOnTheNextSave) {
  auto store = std::make_shared<FakeCredentialStore>();
  store->put(credential_service, credential_user,
             R"({"expires_at_unix":9,"refresh_token":"r","access_token":"a","extra":[1]})");
  const auto loaded = load_stored_credentials(store);
  // StoredCredentials has no place for "extra", so saving what was loaded writes just the three
  // known members, in the writer's order.
  ASSERT_TRUE(loaded.has_value() && loaded->has_value());
  ASSERT_TRUE(save_stored_credentials(store, **loaded).has_value());
  EXPECT_EQ(saved(*store), R"({"access_token":"a","refresh_token":"r","expires_at_unix":9})");
}

TEST(StoredCredentialsEntry, UnreadableTextIsDeletedAndCountsAsNothing) {
  // Text that does not parse counts as no sign-in whether or not its removal works. A failed
  // removal is not reported, and the entry is then still there for the next load.
  for (const bool delete_fails : {false, true}) {
    SCOPED_TRACE(delete_fails);
    auto store = std::make_shared<FakeCredentialStore>();
    store->put(credential_service, credential_user, "{broken");
    store->fail_erase = delete_fails;
    const auto loaded = load_stored_credentials(store);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_FALSE(loaded->has_value());
    // The fake counts the attempt even when it is told to fail.
    EXPECT_EQ(store->erases, 1);
    EXPECT_EQ(saved(*store).has_value(), delete_fails);
  }
}

TEST(StoredCredentialsEntry, StoreFailuresAreCredentialStoreFailed) {
  auto store = std::make_shared<FakeCredentialStore>();
  // The array form is deliberate: the writer emits objects, so the comparison further down would
  // reveal even a rewrite of the same values.
  store->put(credential_service, credential_user, R"(["a","r",1])");
  store->fail_read = true;
  store->fail_write = true;
  store->fail_erase = true;
  const auto loaded = load_stored_credentials(store);
  // error() may be called only on a result without a value, so each check has to stop the test
  // before that line.
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error(), SignInError::CredentialStoreFailed);
  const auto written = save_stored_credentials(store, {"b", "s", 2});
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), SignInError::CredentialStoreFailed);
  const auto deleted = delete_stored_credentials(store);
  ASSERT_FALSE(deleted.has_value());
  EXPECT_EQ(deleted.error(), SignInError::CredentialStoreFailed);
  // Nothing was changed or lost.
  EXPECT_EQ(saved(*store), R"(["a","r",1])");

  // No store at all: the entry cannot be opened.
  const std::shared_ptr<CredentialStore> none;
  // A null store gives the same error as a failing one, so callers have a single case to handle.
  EXPECT_EQ(load_stored_credentials(none).error(), SignInError::CredentialStoreFailed);
  EXPECT_EQ(save_stored_credentials(none, {}).error(), SignInError::CredentialStoreFailed);
  EXPECT_EQ(delete_stored_credentials(none).error(), SignInError::CredentialStoreFailed);
}

}  // namespace
}  // namespace quorvane::signin
