# The desktop installation: `cmake --install build --prefix P` puts the app in
# P/bin, its installation settings in P/share/varqo (where the shell looks
# when there is none beside the executable), the desktop entry in
# P/share/applications and the icons in the hicolor theme. The page, its
# pictures and videos are embedded in the executable. Fixed folder names, not
# GNUInstallDirs: the shell finds the settings by this layout.
install(TARGETS varqo RUNTIME DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/varqo-settings.json DESTINATION share/varqo)
foreach(icon "32x32.png=32x32" "128x128.png=128x128" "128x128@2x.png=256x256")
  string(REPLACE "=" ";" icon "${icon}")
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES ${CMAKE_SOURCE_DIR}/icons/${file}
          DESTINATION share/icons/hicolor/${size}/apps RENAME com.varqo.app.png)
endforeach()
install(CODE "
  set(VARQO_DESKTOP_IN \"${CMAKE_CURRENT_LIST_DIR}/com.varqo.app.desktop.in\")
  set(VARQO_DESKTOP_OUT \"${CMAKE_BINARY_DIR}/packaging/com.varqo.app.desktop\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/desktop-entry.cmake)
