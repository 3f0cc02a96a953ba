# The project's identity, in one place for packagers. Every file that names it takes it from
# these cache settings: the credits line of the game's two messages (through the generated
# header game/identity.h), the AppStream metainfo, the desktop entry, the manual page and the
# Debian package.
#
#   SWIVLET_CONTACT         the makers' e-mail address
#   SWIVLET_HOMEPAGE        the homepage, an http(s) URL
#   SWIVLET_SCREENSHOT_URL  the picture software centres show, an http(s) URL
#   SWIVLET_APP_ID          the reverse-DNS application id: the names of the desktop entry,
#                           the icons and the metainfo
#
# The defaults are placeholders under example.org, for a release to replace.

set(SWIVLET_CONTACT "swivlet@example.org" CACHE STRING "The makers' e-mail address")
set(SWIVLET_HOMEPAGE "https://swivlet.example.org/" CACHE STRING "The game's homepage")
set(SWIVLET_SCREENSHOT_URL "https://swivlet.example.org/docs/screenshot.png"
    CACHE STRING "The screenshot software centres show, from the metainfo")
set(SWIVLET_APP_ID "org.example.swivlet" CACHE STRING
    "The reverse-DNS application id, which names the desktop entry, icons and metainfo")

# The values go into C++, XML, roff, desktop entries and Debian control files unquoted: only
# plain addresses and URLs are taken.
if(NOT SWIVLET_CONTACT MATCHES "^[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+$")
  message(FATAL_ERROR "SWIVLET_CONTACT \"${SWIVLET_CONTACT}\" is not a plain e-mail address")
endif()
set(swivlet_url "^https?://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~%!$'()*+,;=:@/?#-]*)?$")
foreach(setting SWIVLET_HOMEPAGE SWIVLET_SCREENSHOT_URL)
  if(NOT ${setting} MATCHES "${swivlet_url}")
    message(FATAL_ERROR "${setting} \"${${setting}}\" is not a plain http(s) URL "
                        "(no spaces, quotes, backslashes, < > or &)")
  endif()
endforeach()
if(NOT SWIVLET_APP_ID MATCHES "^[A-Za-z][A-Za-z0-9_]*(\\.[A-Za-z][A-Za-z0-9_]*)+$")
  message(FATAL_ERROR "SWIVLET_APP_ID \"${SWIVLET_APP_ID}\" is not a reverse-DNS id "
                      "such as org.example.swivlet")
endif()

# The developer's id in the metainfo: the application id's reverse-DNS domain, as
# org.example for org.example.swivlet.
string(REGEX REPLACE "\\.[^.]+$" "" SWIVLET_DEVELOPER_ID "${SWIVLET_APP_ID}")

# The game's credits take the address from a generated header; game/ includes it as
# "game/identity.h".
configure_file(${PROJECT_SOURCE_DIR}/game/identity.h.in
               ${PROJECT_BINARY_DIR}/generated/game/identity.h @ONLY)
include_directories(${PROJECT_BINARY_DIR}/generated)

# The same values for the tests, which check that every file carries them.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/packaging/identity.json CONTENT [[
{"contact": "@SWIVLET_CONTACT@", "homepage": "@SWIVLET_HOMEPAGE@",
 "screenshot_url": "@SWIVLET_SCREENSHOT_URL@", "app_id": "@SWIVLET_APP_ID@"}
]] @ONLY)
