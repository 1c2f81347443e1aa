# SPDX-License-Identifier: LGPL-2.1-or-later
# Debian packages (`make package`): the library, its development files, the QML module, the tool
# and the reference, one install component each. dpkg-shlibdeps works out what the binaries need;
# the library package ships a shlibs file so that packages built against it depend on it
# correctly. packaging/finish-debs.sh then takes out what CPack cannot leave out (see there).
set(TESSEL_MAINTAINER "The Tessel developers <tessel-bugs@vorn.dev>")
set(TESSEL_HOMEPAGE "https://tessel.vorn.dev/")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessel)
set(CPACK_PACKAGE_VENDOR "The Tessel developers")
set(CPACK_PACKAGE_CONTACT ${TESSEL_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL ${TESSEL_HOMEPAGE})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# Debug information goes to -dbgsym packages instead of being stripped away.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL library development qml tool)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The other packages' binaries link the library of this build, not an installed one.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/lib)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# Each package's description: its own summary line, then what it holds (lines under 80 columns).
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libtessel${PROJECT_VERSION_MAJOR})
# Written here rather than by CPack, which would look for a SONAME in the QML plug-in too: the
# shlibs file, and dpkg's ldconfig trigger instead of maintainer scripts.
file(WRITE ${PROJECT_BINARY_DIR}/packaging/library/shlibs
    "libtessel ${PROJECT_VERSION_MAJOR} libtessel${PROJECT_VERSION_MAJOR} (>= ${PROJECT_VERSION})\n")
file(WRITE ${PROJECT_BINARY_DIR}/packaging/library/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
    ${PROJECT_BINARY_DIR}/packaging/library/shlibs ${PROJECT_BINARY_DIR}/packaging/library/triggers)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION [[Qt 6 application infrastructure just above Qt Core
Tessel gives Qt 6 applications jobs with progress, plugins, about data,
formatting of sizes, durations and dates, file watching, a cache shared
between processes, shell splitting and macros, processes and signals, users,
text utilities, system information, auto-save files and backups.
.
This package holds the shared library.]])

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtessel-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# The headers include Qt Core's, and the CMake package finds Qt6Core.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "qt6-base-dev (>= ${Qt6_VERSION_MAJOR}.${Qt6_VERSION_MINOR})")
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS library)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION [[development files of the Tessel library for Qt 6
Tessel gives Qt 6 applications the infrastructure just above Qt Core.
.
This package holds the headers (<VJob>, <Tessel/VJob>), the CMake package
(find_package(Tessel)) and the pkg-config file (tessel).]])

set(CPACK_DEBIAN_QML_PACKAGE_NAME qml6-module-vorn-tessel)
set(CPACK_DEBIAN_QML_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_QML_DEPENDS library)
set(CPACK_DEBIAN_QML_DESCRIPTION [[Qt 6 QML module vorn.tessel
Tessel gives Qt 6 applications the infrastructure just above Qt Core.
.
This package holds the QML module vorn.tessel: formatting, the current
user and the application's about data in QML.]])

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME tessel)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
# `tessel ps` and `tessel lsof` run them.
set(CPACK_DEBIAN_TOOL_PACKAGE_RECOMMENDS "procps, lsof")
set(CPACK_COMPONENT_TOOL_DEPENDS library)
set(CPACK_DEBIAN_TOOL_DESCRIPTION [[command-line tool to try the Tessel library
Tessel gives Qt 6 applications the infrastructure just above Qt Core.
.
This package holds the tessel command: a subcommand for every capability of
the library and a guided tour (tessel tour).]])

# The reference, when this build can make it (Doxygen; the .qch with Qt's help generator).
if(TARGET docs)
    list(APPEND CPACK_COMPONENTS_ALL doc)
    set(CPACK_DEBIAN_DOC_PACKAGE_NAME libtessel-doc)
    set(CPACK_DEBIAN_DOC_PACKAGE_SECTION doc)
    set(CPACK_DEBIAN_DOC_PACKAGE_ARCHITECTURE all)
    set(CPACK_DEBIAN_DOC_DESCRIPTION [[reference documentation of the Tessel library for Qt 6
Tessel gives Qt 6 applications the infrastructure just above Qt Core.
.
This package holds the API reference as HTML and as a Qt help file
(tessel.qch) that Qt Creator and Qt Assistant find.]])
    install(DIRECTORY ${PROJECT_BINARY_DIR}/docs/html/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libtessel-doc/html COMPONENT doc EXCLUDE_FROM_ALL
        PATTERN "*.qhp" EXCLUDE PATTERN "*.md5" EXCLUDE PATTERN "*.map" EXCLUDE)
    # Qt's documentation directory, where Qt Creator registers help files by itself.
    install(FILES ${PROJECT_BINARY_DIR}/docs/tessel.qch
        DESTINATION ${CMAKE_INSTALL_DATADIR}/qt6/doc COMPONENT doc EXCLUDE_FROM_ALL OPTIONAL)
endif()

# Debian wants a machine-readable copyright file and a changelog in each package's documentation
# directory. The changelog's date is the commit's, so that a rebuild makes the same package.
execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%aD
    OUTPUT_VARIABLE TESSEL_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT TESSEL_CHANGELOG_DATE)
    string(TIMESTAMP TESSEL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
find_program(TESSEL_GZIP gzip)
if(TESSEL_GZIP)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        COMMAND ${TESSEL_GZIP} -9nc ${PROJECT_BINARY_DIR}/packaging/changelog
            > ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog VERBATIM)
    add_custom_target(tessel_package_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
endif()
foreach(_c IN LISTS CPACK_COMPONENTS_ALL)
    string(TOUPPER ${_c} _C)
    set(_docdir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${_C}_PACKAGE_NAME})
    install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION ${_docdir}
        COMPONENT ${_c} EXCLUDE_FROM_ALL)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${_docdir}
        COMPONENT ${_c} EXCLUDE_FROM_ALL OPTIONAL)
endforeach()

include(CPack)
