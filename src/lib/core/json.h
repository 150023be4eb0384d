#pragma once
// One JSON type for the whole shell: members keep the order in which they were written,
// so command answers come out in the order each record is specified.
#include <nlohmann/json.hpp>

namespace quorvane {
using Json = nlohmann::ordered_json;
}
