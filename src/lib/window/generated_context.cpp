/*
 * Joins the fixed identity, page policy and command grant with the page files and icons passed in,
 * giving one context by value.
 */
#include "window/generated_context.h"

#include "shell/identity.h"
#include "window/content_policy.h"

namespace quorvane::window {

GeneratedContext make_generated_context(std::span<const EmbeddedFile> page_files,
                                        std::span<const EmbeddedFile> icons) {
  // Both spans are stored as views, so the arrays behind the two arguments must outlive the
  // returned context.
  return GeneratedContext{
      .identity =
          Identity{
              .product_name = shell::kProductName,
              .version = shell::kVersion,
              .identifier = shell::kAppIdentifier,
              .package_name = "quorvane-desktop",
              .package_description = "Quorvane desktop",
              .package_authors = "quorvane",
          },
      .policy = page_policy(),
      .page_files = page_files,
      .icons = icons,
      .grant = granted_framework_commands(),
  };
}

}  // namespace quorvane::window
