# Installing the game and building its Debian package.
#
#   cmake --install <build> [--prefix <dir>]    the game, desktop entry, icons, metainfo, manual
#   packaging/build-deb [<build>]               the Debian package, through CPack
#
# Options:
#   SWIVLET_INSTALL_BINDIR  where the binary goes, relative to the prefix (default: bin;
#                           games for the Debian package)
#   SWIVLET_DEB             lay the documentation out as a Debian package wants it (copyright,
#                           changelog.Debian.gz, lintian override); packaging/build-deb sets it
#   SWIVLET_HARDENING       compile and link the game hardened (on by default)
# and the identity settings of cmake/Identity.cmake (contact, homepage, screenshot, app id),
# which the files made here from the templates in packaging/ take.

include(GNUInstallDirs)

set(swivlet_maintainer "The Swivlet developers <${SWIVLET_CONTACT}>")

option(SWIVLET_DEB "Lay the installation out for the Debian package" OFF)
if(SWIVLET_DEB)
  set(swivlet_default_bindir games)
else()
  set(swivlet_default_bindir ${CMAKE_INSTALL_BINDIR})
endif()
set(SWIVLET_INSTALL_BINDIR ${swivlet_default_bindir}
    CACHE STRING "Where the game's binary is installed, relative to the prefix")
if(SWIVLET_DEB AND NOT SWIVLET_INSTALL_BINDIR STREQUAL "games")
  message(WARNING "SWIVLET_DEB is on but SWIVLET_INSTALL_BINDIR is \"${SWIVLET_INSTALL_BINDIR}\": "
                  "Debian installs games in /usr/games")
endif()

# --- Hardening ------------------------------------------------------------------------------
# Position-independent executable, stack protector, fortified libc calls where optimised, and
# a read-only relocation table resolved at start-up (-z relro -z now). Applied to every target of this folder,
# the game and the libraries it is linked from; the folder's targets all exist by now.
option(SWIVLET_HARDENING "Compile and link the game with hardening flags" ON)
if(SWIVLET_HARDENING)
  include(CheckPIESupported)
  check_pie_supported(OUTPUT_VARIABLE swivlet_pie_output LANGUAGES CXX)
  if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
    message(WARNING "The linker cannot make position-independent executables: ${swivlet_pie_output}")
  endif()
  # Also what Debian's compiler flags add where the compiler has them: stack clash protection
  # and, on x86, control-flow protection.
  include(CheckCXXCompilerFlag)
  set(swivlet_hardening_flags -fstack-protector-strong)
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "SWIVLET_HAS${flag}" has_flag)
    check_cxx_compiler_flag(${flag} ${has_flag})
    if(${has_flag})
      list(APPEND swivlet_hardening_flags ${flag})
    endif()
  endforeach()
  get_property(swivlet_targets DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS swivlet_targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      set_property(TARGET ${target} PROPERTY POSITION_INDEPENDENT_CODE ON)
      # _FORTIFY_SOURCE needs optimisation, and glibc warns (an error here) without it. A
      # level set by the compiler or the flags is replaced, not redefined.
      target_compile_options(${target} PRIVATE ${swivlet_hardening_flags}
        "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    endif()
  endforeach()
  target_link_options(swivlet PRIVATE "LINKER:-z,relro" "LINKER:-z,now")
endif()

# --- The files that name the game's identity, made from their templates --------------------
# In roff a hyphen is written \- where it must stay a hyphen-minus, as in addresses.
string(REPLACE "-" "\\-" SWIVLET_CONTACT_ROFF "${SWIVLET_CONTACT}")
string(REPLACE "-" "\\-" SWIVLET_HOMEPAGE_ROFF "${SWIVLET_HOMEPAGE}")
set(swivlet_made ${PROJECT_BINARY_DIR}/packaging)
configure_file(packaging/swivlet.metainfo.xml.in ${swivlet_made}/${SWIVLET_APP_ID}.metainfo.xml
               @ONLY)
configure_file(packaging/swivlet.6.in ${swivlet_made}/swivlet.6 @ONLY)
configure_file(packaging/README.in ${swivlet_made}/README @ONLY)
configure_file(packaging/debian/changelog.in ${swivlet_made}/debian/changelog @ONLY)
configure_file(packaging/debian/copyright.in ${swivlet_made}/debian/copyright @ONLY)
# The desktop entry's Exec is only known at install time: the template keeps @SWIVLET_EXEC@.
set(SWIVLET_EXEC "@SWIVLET_EXEC@")
configure_file(packaging/swivlet.desktop.in ${swivlet_made}/swivlet.desktop.in @ONLY)
unset(SWIVLET_EXEC)

# --- Installation ---------------------------------------------------------------------------
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS swivlet RUNTIME DESTINATION ${SWIVLET_INSTALL_BINDIR})

# The desktop entry, its Exec made at install time from the prefix then in force.
install(CODE "
  set(SWIVLET_DESKTOP_IN \"${swivlet_made}/swivlet.desktop.in\")
  set(SWIVLET_DESKTOP_NAME \"${SWIVLET_APP_ID}.desktop\")
  set(SWIVLET_BINDIR \"${SWIVLET_INSTALL_BINDIR}\")
  set(SWIVLET_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(SWIVLET_STAGING_DIR \"${PROJECT_BINARY_DIR}/packaging/desktop\")")
install(SCRIPT packaging/install-desktop-entry.cmake)

foreach(size 32 48 64 128 256)
  install(FILES assets/icons/swivlet-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${SWIVLET_APP_ID}.png)
endforeach()
install(FILES assets/icons/swivlet.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${SWIVLET_APP_ID}.svg)

install(FILES ${swivlet_made}/${SWIVLET_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Compressed files, made deterministic (gzip -9n: no name, no time stamp).
set(swivlet_gzipped "")
function(swivlet_gzip source output)
  set(out ${PROJECT_BINARY_DIR}/packaging/${output})
  add_custom_command(OUTPUT ${out}
    COMMAND sh -c "gzip -9n <\"$1\" >\"$2.tmp\" && mv \"$2.tmp\" \"$2\"" sh
            ${source} ${out}
    DEPENDS ${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
  set(swivlet_gzipped ${swivlet_gzipped} ${out} PARENT_SCOPE)
endfunction()

swivlet_gzip(${swivlet_made}/swivlet.6 swivlet.6.gz)
install(FILES ${PROJECT_BINARY_DIR}/packaging/swivlet.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

if(SWIVLET_DEB)
  # Debian's documentation: the machine-readable copyright instead of LICENSE, the upstream
  # and the Debian changelogs compressed, and the override of the one tag a first upload has.
  swivlet_gzip(${PROJECT_SOURCE_DIR}/CHANGELOG.md changelog.gz)
  swivlet_gzip(${swivlet_made}/debian/changelog changelog.Debian.gz)
  install(FILES ${swivlet_made}/debian/copyright ${swivlet_made}/README
                ${PROJECT_BINARY_DIR}/packaging/changelog.gz
                ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES packaging/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME swivlet)
else()
  install(FILES LICENSE ${swivlet_made}/README CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

add_custom_target(swivlet_packaging_files ALL DEPENDS ${swivlet_gzipped})

# The package needs only the game and the files above, which packaging/build-deb builds; the
# tools and benchmarks need not be built for CPack's install.
if(SWIVLET_DEB)
  set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
endif()

# --- The Debian package ---------------------------------------------------------------------
# The Debian revision comes from the newest entry of packaging/debian/changelog.
file(STRINGS packaging/debian/changelog.in swivlet_deb_head LIMIT_COUNT 1)
if(swivlet_deb_head MATCHES "^swivlet \\(([^)-]+)-([^)]+)\\)")
  set(swivlet_deb_revision ${CMAKE_MATCH_2})
else()
  message(FATAL_ERROR "packaging/debian/changelog.in does not start with "
                      "\"swivlet (<version>-<revision>)\"")
endif()

set(CPACK_PACKAGE_NAME swivlet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Swivlet developers")
set(CPACK_PACKAGE_CONTACT "${swivlet_maintainer}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${SWIVLET_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-only puzzle of turning quadrants of digits")
file(READ packaging/debian/description CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${swivlet_deb_revision})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The SDL, fontconfig and X libraries through dpkg-shlibdeps; the font of the digits by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# cpack -G DEB from a build not configured for the package would lay it out wrongly.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/packaging/CPackProjectConfig.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT [[
set(swivlet_configured_for_deb "@SWIVLET_DEB@")
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT swivlet_configured_for_deb)
  message(FATAL_ERROR "This build is not configured for the Debian package: "
                      "build it with packaging/build-deb (or configure with -DSWIVLET_DEB=ON).")
endif()
]] @ONLY)

include(CPack)
