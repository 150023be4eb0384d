# The page build as a step of the shell's build: `npm run build -w web` whenever the page's sources
# change, after `npm ci` when the page's dependencies are missing or older than the lock file.
# Its output, web/dist/desktop, is what the executable embeds. Defines QUORVANE_PAGE_DIR and
# QUORVANE_PAGE_STAMP (a file that is newer than the output of the last page build).
find_program(QUORVANE_NPM npm DOC "npm, for the page build")
if(NOT QUORVANE_NPM)
  message(FATAL_ERROR "npm was not found; the page (web/) cannot be built. Run tools/bootstrap.sh "
    "or pass -DQUORVANE_NPM=<path to npm>.")
endif()

set(QUORVANE_PAGE_DIR ${PROJECT_SOURCE_DIR}/web/dist/desktop)
set(QUORVANE_PAGE_STAMP ${PROJECT_BINARY_DIR}/page-build.stamp)

# What the page build reads; its tests are left out, they do not change the page.
file(GLOB_RECURSE quorvane_page_sources CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/web/src/*
  ${PROJECT_SOURCE_DIR}/web/public/*
  ${PROJECT_SOURCE_DIR}/web/scripts/*)
list(FILTER quorvane_page_sources EXCLUDE REGEX "\\.test\\.[jt]sx?$|/web/src/test/")
list(APPEND quorvane_page_sources
  ${PROJECT_SOURCE_DIR}/web/index.html
  ${PROJECT_SOURCE_DIR}/web/package.json
  ${PROJECT_SOURCE_DIR}/web/tsconfig.json
  ${PROJECT_SOURCE_DIR}/web/vite.config.ts
  ${PROJECT_SOURCE_DIR}/package.json
  ${PROJECT_SOURCE_DIR}/package-lock.json)

add_custom_command(OUTPUT ${QUORVANE_PAGE_STAMP}
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DNPM=${QUORVANE_NPM}
    -DPAGE_DIR=${QUORVANE_PAGE_DIR} -DSTAMP=${QUORVANE_PAGE_STAMP}
    -P ${PROJECT_SOURCE_DIR}/cmake/build_page.cmake
  DEPENDS ${quorvane_page_sources} ${PROJECT_SOURCE_DIR}/cmake/build_page.cmake
  COMMENT "Building the page (npm run build -w web)"
  VERBATIM)
add_custom_target(quorvane_page DEPENDS ${QUORVANE_PAGE_STAMP})
