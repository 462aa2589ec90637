# Runs at install time (see CMakeLists.txt): gzips the man page and installs
# it under the prefix being installed to.

if(IS_ABSOLUTE "${CEMENU_MAN_DATADIR}")
    set(datadir "${CEMENU_MAN_DATADIR}")
else()
    set(datadir "${CMAKE_INSTALL_PREFIX}/${CEMENU_MAN_DATADIR}")
endif()
set(installed_sample_dir "${datadir}/cemenu/sample")

# The program was built to look for its course under the configured prefix.
if(NOT installed_sample_dir STREQUAL CEMENU_MAN_BUILT_SAMPLE_DIR)
    message(WARNING
        "cemenu was built to look for its sample course in ${CEMENU_MAN_BUILT_SAMPLE_DIR}, "
        "but this install puts it in ${installed_sample_dir}. "
        "For a program that looks there, configure with "
        "-DCMAKE_INSTALL_PREFIX=${CMAKE_INSTALL_PREFIX} and build again.")
endif()

file(REMOVE "${CEMENU_MAN_PAGE}.gz")
execute_process(COMMAND gzip -9nk "${CEMENU_MAN_PAGE}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "gzip could not compress ${CEMENU_MAN_PAGE}")
endif()

if(IS_ABSOLUTE "${CEMENU_MAN_MANDIR}")
    set(mandir "${CEMENU_MAN_MANDIR}")
else()
    set(mandir "${CMAKE_INSTALL_PREFIX}/${CEMENU_MAN_MANDIR}")
endif()
file(INSTALL DESTINATION "${mandir}/man1" TYPE FILE FILES "${CEMENU_MAN_PAGE}.gz")
