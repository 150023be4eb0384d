#pragma once
// Everything about the application that is fixed when the executable is made: identity, page
// policy, the embedded page files, the window icon and the grant of framework commands.
#include <span>
#include <string>
#include <string_view>

#include "window/framework_commands.h"
#include "window/page_files.h"

namespace quorvane::window {

struct Identity {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view package_name;
  std::string_view package_description;
  std::string_view package_authors;
};

struct GeneratedContext {
  Identity identity;
  std::string policy;  // without the per-document nonces
  std::span<const EmbeddedFile> page_files;
  std::span<const EmbeddedFile> icons;      // PNG images of the window icon, one per size
  std::span<const FrameworkCommand> grant;  // of the window labelled main
};

// Fills in the fixed parts around the embedded files.
[[nodiscard]] GeneratedContext make_generated_context(std::span<const EmbeddedFile> page_files,
                                                      std::span<const EmbeddedFile> icons);

// Defined by the generated sources of the build (tools/embed_page); cannot fail.
[[nodiscard]] GeneratedContext build_generated_context();

}  // namespace quorvane::window
