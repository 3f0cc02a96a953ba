# Installs the desktop entry, run by `cmake --install` (and so by CPack) from
# cmake_install.cmake. The entry's Exec names the binary by its full installed path, which is
# only known at install time: `cmake --install --prefix` and CPack choose the prefix then.
# A full path also starts the game where PATH lacks the binary's directory, as /usr/games is
# missing from root's PATH and from some desktop sessions'.
#
# Set by the install code before this script: SWIVLET_DESKTOP_IN (the template),
# SWIVLET_DESKTOP_NAME (the installed file name), SWIVLET_BINDIR, SWIVLET_DATADIR (relative to
# the prefix, or absolute), SWIVLET_STAGING_DIR (a folder of the build for the generated file).

foreach(dir BINDIR DATADIR)
  if(IS_ABSOLUTE "${SWIVLET_${dir}}")
    set(full_${dir} "${SWIVLET_${dir}}")
  else()
    set(full_${dir} "${CMAKE_INSTALL_PREFIX}/${SWIVLET_${dir}}")
  endif()
endforeach()

set(SWIVLET_EXEC "${full_BINDIR}/swivlet")
# Characters the desktop entry format reserves in Exec would need quoting; no sane install
# path has them.
foreach(reserved " " "\t" "\n" "\"" "'" "\\" ">" "<" "~" "|" "&" ";" "$" "*" "?" "#" "(" ")" "`" "%")
  string(FIND "${SWIVLET_EXEC}" "${reserved}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "The desktop entry cannot name the binary by a path with \"${reserved}\" "
                        "in it: ${SWIVLET_EXEC}")
  endif()
endforeach()

# One generated file per destination, so that installs into different DESTDIRs from the same
# build can run at the same time.
string(SHA256 key "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
string(SUBSTRING "${key}" 0 16 key)
set(generated "${SWIVLET_STAGING_DIR}/${key}/${SWIVLET_DESKTOP_NAME}")
file(READ "${SWIVLET_DESKTOP_IN}" template)
string(CONFIGURE "${template}" entry @ONLY)
file(WRITE "${generated}" "${entry}")

# file(INSTALL) adds DESTDIR, records the file in the install manifest and sets the mode
# 0644 whatever the umask.
file(INSTALL DESTINATION "${full_DATADIR}/applications" TYPE FILE FILES "${generated}")
file(REMOVE_RECURSE "${SWIVLET_STAGING_DIR}/${key}")
