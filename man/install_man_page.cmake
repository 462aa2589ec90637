# Runs at install time (see CMakeLists.txt): writes cemenu.1 for the prefix
# being installed to, gzips it and installs it.

if(IS_ABSOLUTE "${CEMENU_MAN_DATADIR}")
    set(datadir "${CEMENU_MAN_DATADIR}")
else()
    set(datadir "${CMAKE_INSTALL_PREFIX}/${CEMENU_MAN_DATADIR}")
endif()
set(CEMENU_INSTALLED_COURSE_DIR "${datadir}/cemenu/course")

# The program was built to look for its course under the configured prefix.
if(NOT CEMENU_INSTALLED_COURSE_DIR STREQUAL CEMENU_MAN_BUILT_COURSE_DIR)
    message(WARNING
        "cemenu was built to look for its course in ${CEMENU_MAN_BUILT_COURSE_DIR}, "
        "but this install puts the course in ${CEMENU_INSTALLED_COURSE_DIR}. "
        "For a program that looks there, configure with "
        "-DCMAKE_INSTALL_PREFIX=${CMAKE_INSTALL_PREFIX} and build again.")
endif()

set(PROJECT_VERSION "${CEMENU_MAN_VERSION}")
set(page "${CEMENU_MAN_WORK_DIR}/cemenu.1")
configure_file("${CEMENU_MAN_TEMPLATE}" "${page}" @ONLY)
file(REMOVE "${page}.gz")
execute_process(COMMAND gzip -9nk "${page}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "gzip could not compress ${page}")
endif()

if(IS_ABSOLUTE "${CEMENU_MAN_MANDIR}")
    set(mandir "${CEMENU_MAN_MANDIR}")
else()
    set(mandir "${CMAKE_INSTALL_PREFIX}/${CEMENU_MAN_MANDIR}")
endif()
file(INSTALL DESTINATION "${mandir}/man1" TYPE FILE FILES "${page}.gz")
