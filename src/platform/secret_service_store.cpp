#include "secret_service_store.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace quorvane::platform {
namespace {

using signin::StoreFailure;

const SecretSchema* schema() {
  static const SecretSchema value = {"io.quorvane.app.SignIn",
                                     SECRET_SCHEMA_NONE,
                                     {
                                         {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                     },
                                     0,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};
  return &value;
}

// One bounded store call: a GCancellable that a watchdog cancels when the time limit passes.
class BoundedCall {
 public:
  explicit BoundedCall(std::chrono::milliseconds limit)
      : cancellable_(g_cancellable_new()), watchdog_([this, limit] {
          std::unique_lock lock(mutex_);
          if (!done_changed_.wait_for(lock, limit, [this] { return done_; })) {
            g_cancellable_cancel(cancellable_);
          }
        }) {}
  ~BoundedCall() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_all();
    watchdog_.join();
    g_object_unref(cancellable_);
  }
  BoundedCall(const BoundedCall&) = delete;
  BoundedCall& operator=(const BoundedCall&) = delete;

  GCancellable* cancellable() const { return cancellable_; }

 private:
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread watchdog_;  // last: it uses the members above
};

// Takes any error out of the way; the cause is dropped on purpose.
bool failed(GError*& error) {
  if (error == nullptr) return false;
  g_error_free(error);
  error = nullptr;
  return true;
}

struct ServiceRef {
  SecretService* service = nullptr;
  ~ServiceRef() {
    if (service != nullptr) g_object_unref(service);
  }
};

// After a lookup or a clear found nothing: tells a truly missing item from one hidden behind a
// locked collection, without ever asking for an unlock. True when the item is missing and the
// store is usable.
bool nothing_hidden(const std::string& service_name, const std::string& user,
                    GCancellable* cancel) {
  GError* error = nullptr;
  ServiceRef service{secret_service_get_sync(SECRET_SERVICE_NONE, cancel, &error)};
  if (failed(error) || service.service == nullptr) return false;

  GHashTable* attributes = secret_attributes_build(schema(), "service", service_name.c_str(),
                                                   "user", user.c_str(), nullptr);
  GList* items = secret_service_search_sync(service.service, schema(), attributes,
                                            SECRET_SEARCH_ALL, cancel, &error);
  g_hash_table_unref(attributes);
  const bool search_failed = failed(error);
  const bool any_item = items != nullptr;
  g_list_free_full(items, g_object_unref);
  // Any item still there (necessarily locked, or the lookup would have read it) is not missing.
  if (search_failed || any_item) return false;

  SecretCollection* collection = secret_collection_for_alias_sync(
      service.service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancel, &error);
  if (failed(error)) return false;
  if (collection == nullptr) return true;  // no collection at all: nothing can be saved there
  const bool locked = secret_collection_get_locked(collection);
  g_object_unref(collection);
  return !locked;
}

}  // namespace

SecretServiceStore::SecretServiceStore(std::chrono::milliseconds time_limit)
    : time_limit_(time_limit) {}

std::expected<std::optional<std::string>, StoreFailure> SecretServiceStore::read(
    std::string_view service, std::string_view user) {
  const std::string service_name(service);
  const std::string user_name(user);
  BoundedCall call(time_limit_);
  GError* error = nullptr;
  gchar* secret =
      secret_password_lookup_sync(schema(), call.cancellable(), &error, "service",
                                  service_name.c_str(), "user", user_name.c_str(), nullptr);
  if (failed(error)) {
    if (secret != nullptr) secret_password_free(secret);
    return std::unexpected(StoreFailure{});
  }
  if (secret != nullptr) {
    std::string text(secret);
    secret_password_free(secret);  // wipes the copy libsecret held
    return std::optional<std::string>(std::move(text));
  }
  // A locked collection answers a lookup exactly like a missing item.
  if (!nothing_hidden(service_name, user_name, call.cancellable())) {
    return std::unexpected(StoreFailure{});
  }
  return std::optional<std::string>();
}

std::expected<void, StoreFailure> SecretServiceStore::write(std::string_view service,
                                                            std::string_view user,
                                                            std::string_view secret) {
  // The simple API carries the secret as C text; a NUL inside would cut it short silently.
  if (secret.find('\0') != std::string_view::npos) return std::unexpected(StoreFailure{});
  const std::string service_name(service);
  const std::string user_name(user);
  std::string text(secret);
  const std::string label = service_name + " sign-in";
  BoundedCall call(time_limit_);
  GError* error = nullptr;
  const gboolean stored = secret_password_store_sync(
      schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(), call.cancellable(), &error,
      "service", service_name.c_str(), "user", user_name.c_str(), nullptr);
  std::fill(text.begin(), text.end(), '\0');
  if (failed(error) || !stored) return std::unexpected(StoreFailure{});
  return {};
}

std::expected<void, StoreFailure> SecretServiceStore::erase(std::string_view service,
                                                            std::string_view user) {
  const std::string service_name(service);
  const std::string user_name(user);
  BoundedCall call(time_limit_);
  GError* error = nullptr;
  const gboolean cleared =
      secret_password_clear_sync(schema(), call.cancellable(), &error, "service",
                                 service_name.c_str(), "user", user_name.c_str(), nullptr);
  if (failed(error)) return std::unexpected(StoreFailure{});
  if (cleared) return {};
  // Nothing cleared: fine when there was nothing, a failure when a locked item stayed behind.
  if (!nothing_hidden(service_name, user_name, call.cancellable())) {
    return std::unexpected(StoreFailure{});
  }
  return {};
}

}  // namespace quorvane::platform
