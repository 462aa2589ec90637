# Read by cpack before it packages. The program looks for its course under
# the prefix it was configured with, and a Debian package installs under /usr.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
    message(FATAL_ERROR
        "This build is configured for ${CPACK_PACKAGING_INSTALL_PREFIX}; a Debian package "
        "installs under /usr. Make it with: cmake --workflow --preset package")
endif()
