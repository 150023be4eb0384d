# `cmake --install`: the executable and its page extension, the launcher entry and the icons where a Linux desktop looks
# for them (bin/, share/applications/, share/icons/hicolor/<size>/apps/).
include(GNUInstallDirs)

install(TARGETS quorvane-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The web process loads the page extension from a folder of its own (src/platform).
install(TARGETS quorvane-page-extension LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/quorvane-desktop/page-extension)

# The entry names the executable by its full path, so it starts from any prefix, on PATH or not.
# Written at install time: `cmake --install --prefix` may name another prefix than the configured one.
install(CODE "
  set(quorvane_bindir \"${CMAKE_INSTALL_BINDIR}\")
  if(NOT IS_ABSOLUTE \"\${quorvane_bindir}\")
    set(quorvane_bindir \"\${CMAKE_INSTALL_PREFIX}/\${quorvane_bindir}\")
  endif()
  set(QUORVANE_INSTALLED_EXECUTABLE \"\${quorvane_bindir}/quorvane-desktop\")
  configure_file(\"${PROJECT_SOURCE_DIR}/icons/quorvane-desktop.desktop.in\"
    \"${PROJECT_BINARY_DIR}/quorvane-desktop.desktop\" @ONLY)
")
install(FILES ${PROJECT_BINARY_DIR}/quorvane-desktop.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The entry's Icon= name; the window names itself the same way (its WM class).
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/icons/quorvane-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME quorvane-desktop.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/icons/quorvane-icon.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME quorvane-desktop.svg)
