# What `cmake --install` puts where (the Debian package is this tree installed with the prefix /usr):
#   bin/          Sorva_VX, sorvactl, zn_o, nuv_o, sorva_web
#   share/sorvane-vx/   lng/, help/, icons/ (AppPaths::ShareDir finds them from bin/../share/sorvane-vx/)
#   share/applications/, share/icons/hicolor/scalable/apps/   the desktop entry and its icon
#   share/dbus-1/services/   activation of the two automation servers on the session bus
#   share/man/man1, man5     the manual pages, made from docs/man/*.scd by scdoc at build time
#   the systemd units: SORVA_SYSTEMD_UNIT_DIR (system) and SORVA_SYSTEMD_USER_UNIT_DIR (user), below the prefix
#   unless absolute (the Debian package puts the system unit in /lib/systemd/system)
include(GNUInstallDirs)

set(SORVA_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING "Where the system unit is installed")
set(SORVA_SYSTEMD_USER_UNIT_DIR "lib/systemd/user" CACHE STRING "Where the user unit is installed")
option(SORVA_MAN "Build the manual pages (needs scdoc)" ON)

set(SORVA_FULL_BINDIR "${CMAKE_INSTALL_FULL_BINDIR}")
set(pkg "${CMAKE_SOURCE_DIR}/packaging")
set(gen "${CMAKE_BINARY_DIR}/packaging")

install(TARGETS Sorva_VX sorvactl zn_o nuv_o sorva_web_service RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/share/" DESTINATION "${CMAKE_INSTALL_DATADIR}/sorvane-vx")
install(FILES "${pkg}/desktop/sorvane-vx.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_SOURCE_DIR}/share/icons/sorva.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME sorvane-vx.svg)

# One activation file per bus name, as `zn_o /REGSERVER` and `nuv_o /REGSERVER` write them for one user.
foreach(entry "zn_o.Main;zn_o;Main" "zn_o.PavexSrv;zn_o;PavexSrv" "NUV.NuvOLE;nuv_o;NuvOLE")
  list(GET entry 0 SORVA_BUS_NAME)
  list(GET entry 1 SORVA_BUS_EXE)
  list(GET entry 2 SORVA_BUS_CLASS)
  configure_file("${pkg}/dbus/service.in" "${gen}/dbus/${SORVA_BUS_NAME}.service" @ONLY)
  install(FILES "${gen}/dbus/${SORVA_BUS_NAME}.service" DESTINATION "${CMAKE_INSTALL_DATADIR}/dbus-1/services")
endforeach()

configure_file("${pkg}/systemd/sorvane-vx.service.in" "${gen}/systemd/system/sorvane-vx.service" @ONLY)
configure_file("${pkg}/systemd/sorvane-vx.user.service.in" "${gen}/systemd/user/sorvane-vx.service" @ONLY)
install(FILES "${gen}/systemd/system/sorvane-vx.service" DESTINATION "${SORVA_SYSTEMD_UNIT_DIR}")
install(FILES "${gen}/systemd/user/sorvane-vx.service" DESTINATION "${SORVA_SYSTEMD_USER_UNIT_DIR}")
# The web service, beside the recorder, with the same user and home.
configure_file("${pkg}/systemd/sorvane-vx-web.service.in" "${gen}/systemd/system/sorvane-vx-web.service" @ONLY)
configure_file("${pkg}/systemd/sorvane-vx-web.user.service.in" "${gen}/systemd/user/sorvane-vx-web.service" @ONLY)
install(FILES "${gen}/systemd/system/sorvane-vx-web.service" DESTINATION "${SORVA_SYSTEMD_UNIT_DIR}")
install(FILES "${gen}/systemd/user/sorvane-vx-web.service" DESTINATION "${SORVA_SYSTEMD_USER_UNIT_DIR}")

if(SORVA_MAN)
  find_program(SORVA_SCDOC scdoc REQUIRED)
  file(GLOB man_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/docs/man/*.scd")
  set(man_pages)
  foreach(src IN LISTS man_sources)
    get_filename_component(page "${src}" NAME_WLE) # "sorvactl.1"
    string(REGEX REPLACE ".*\\.([1-8])$" "\\1" section "${page}")
    add_custom_command(OUTPUT "${gen}/man/${page}"
                       COMMAND "${CMAKE_COMMAND}" -E make_directory "${gen}/man"
                       COMMAND sh -c "\"$0\" < \"$1\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"" "${SORVA_SCDOC}" "${src}" "${gen}/man/${page}"
                       DEPENDS "${src}" VERBATIM COMMENT "Manual page ${page}")
    list(APPEND man_pages "${gen}/man/${page}")
    install(FILES "${gen}/man/${page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}")
  endforeach()
  add_custom_target(man ALL DEPENDS ${man_pages})
endif()
