#pragma once
// Watches, at the libcurl boundary, the two rules libcurl sets for threads: an easy handle is used
// by one thread at a time, and a connection cache is not shared by handles that run at the same
// time on different threads. Link curl_thread_rules.cpp into a test executable to have every
// libcurl call of the code under test pass through the watch.
#include <cstddef>

namespace quorvane::testing {

struct CurlThreadRuleBreaks {
  std::size_t handle_in_two_transfers = 0;          // one easy handle performing twice at once
  std::size_t connection_cache_shared_at_once = 0;  // two handles of one connection share at once
};

// What was seen since the process started.
[[nodiscard]] CurlThreadRuleBreaks curl_thread_rule_breaks();

}  // namespace quorvane::testing
