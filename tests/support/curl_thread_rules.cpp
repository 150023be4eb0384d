// Stands in front of libcurl's own functions (the executable's definitions take precedence over
// the shared library's) and forwards every call to the real one.
#define CURL_DISABLE_TYPECHECK
#include "curl_thread_rules.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <map>
#include <mutex>
#include <set>

namespace {

// Shared record of the wrappers below, guarded by mutex. The wrappers let go of the mutex before
// they forward to libcurl.
struct Watch {
  std::mutex mutex;
  std::set<CURLSH*> connection_shares;  // shares that hold a connection cache
  std::map<CURL*, CURLSH*> share_of;    // the share each handle was given
  std::multiset<CURL*> performing;
  quorvane::testing::CurlThreadRuleBreaks breaks;
};

// Allocated once and not deleted, so a libcurl call made during static destruction still finds a
// live mutex and maps.
Watch& watch() {
  static Watch* w = new Watch();
  return *w;
}

// RTLD_NEXT searches the objects after this one, so the lookup skips the wrapper of the same name;
// finding the wrapper again would recurse without end.
template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace quorvane::testing {

CurlThreadRuleBreaks curl_thread_rule_breaks() {
  std::lock_guard lock(watch().mutex);
  return watch().breaks;
}

}  // namespace quorvane::testing

extern "C" {

CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
  using Fn = CURLSHcode (*)(CURLSH*, CURLSHoption, ...);
  static const Fn forward = real<Fn>("curl_share_setopt");
  va_list args;
  va_start(args, option);
  CURLSHcode result;
  // These two options carry an int and the others a pointer, and va_arg must be given the type the
  // caller passed.
  if (option == CURLSHOPT_SHARE || option == CURLSHOPT_UNSHARE) {
    const int data = va_arg(args, int);
    if (data == CURL_LOCK_DATA_CONNECT) {
      std::lock_guard lock(watch().mutex);
      if (option == CURLSHOPT_SHARE) {
        watch().connection_shares.insert(share);
      } else {
        watch().connection_shares.erase(share);
      }
    }
    result = forward(share, option, data);
  } else {
    result = forward(share, option, va_arg(args, void*));
  }
  va_end(args);
  return result;
}

CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  using Fn = CURLcode (*)(CURL*, CURLoption, ...);
  static const Fn forward = real<Fn>("curl_easy_setopt");
  va_list args;
  va_start(args, option);
  CURLcode result;
  // libcurl numbers its options by argument type: CURLOPT_TIMEOUT (13) is read as long,
  // CURLOPT_URL (10002) as a pointer, CURLOPT_INFILESIZE_LARGE (30115) as curl_off_t.
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    result = forward(handle, option, va_arg(args, long));
  } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
    result = forward(handle, option, va_arg(args, curl_off_t));
  } else {
    void* value = va_arg(args, void*);
    if (option == CURLOPT_SHARE) {
      std::lock_guard lock(watch().mutex);
      watch().share_of[handle] = static_cast<CURLSH*>(value);
    }
    result = forward(handle, option, value);
  }
  va_end(args);
  return result;
}

void curl_easy_cleanup(CURL* handle) {
  using Fn = void (*)(CURL*);
  static const Fn forward = real<Fn>("curl_easy_cleanup");
  {
    std::lock_guard lock(watch().mutex);
    // A later handle may get the same address and would otherwise inherit this one's share.
    watch().share_of.erase(handle);
  }
  forward(handle);
}

CURLcode curl_easy_perform(CURL* handle) {
  using Fn = CURLcode (*)(CURL*);
  static const Fn forward = real<Fn>("curl_easy_perform");
  {
    std::lock_guard lock(watch().mutex);
    Watch& w = watch();
    if (w.performing.contains(handle)) ++w.breaks.handle_in_two_transfers;
    const auto share = w.share_of.find(handle);
    if (share != w.share_of.end() && w.connection_shares.contains(share->second)) {
      // Counts at most one break per starting transfer: if A, B and C start in turn on one
      // connection share and overlap, A adds 0, B adds 1 and C adds 1.
      for (CURL* other : w.performing) {
        const auto other_share = w.share_of.find(other);
        if (other != handle && other_share != w.share_of.end() &&
            other_share->second == share->second) {
          ++w.breaks.connection_cache_shared_at_once;
          break;
        }
      }
    }
    w.performing.insert(handle);
  }
  // Runs without the mutex: holding it would serialise the transfers, hiding overlaps, and would
  // deadlock a callback that sets CURLOPT_SHARE.
  const CURLcode result = forward(handle);
  {
    std::lock_guard lock(watch().mutex);
    // Erases one entry by iterator; erasing by key would also drop the entry of a second transfer
    // still running on this handle.
    watch().performing.erase(watch().performing.find(handle));
  }
  return result;
}

}  // extern "C"
