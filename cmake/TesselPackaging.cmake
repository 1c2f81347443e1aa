# SPDX-License-Identifier: LGPL-2.1-or-later
# Debian packages (`make package`): the library, its development files, the QML module and the
# tool, one install component each. dpkg-shlibdeps works out what the binaries need; the library
# package ships a shlibs file so that packages built against it depend on it correctly.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessel)
set(CPACK_PACKAGE_VENDOR "The Tessel developers")
set(CPACK_PACKAGE_CONTACT "The Tessel developers <tessel@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Application infrastructure just above Qt Core")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://example.org/tessel")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL library development qml tool)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The other packages' binaries link the library of this build, not an installed one.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/lib)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libtessel${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION
    "Jobs, plugins, about data, formatting, file watching, a shared cache, processes, users, text and system information for Qt 6 applications.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtessel-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# The headers include Qt Core's, and the CMake package finds Qt6Core.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "qt6-base-dev (>= ${Qt6_VERSION_MAJOR}.${Qt6_VERSION_MINOR})")
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS library)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "Headers, the CMake package (find_package(Tessel)) and the pkg-config file of libtessel.")

set(CPACK_DEBIAN_QML_PACKAGE_NAME qml6-module-vorn-tessel)
set(CPACK_DEBIAN_QML_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_QML_DEPENDS library)
set(CPACK_COMPONENT_QML_DESCRIPTION "The QML module vorn.tessel: formatting, the current user and about data in QML.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME tessel)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
# `tessel ps` and `tessel lsof` run them.
set(CPACK_DEBIAN_TOOL_PACKAGE_RECOMMENDS "procps, lsof")
set(CPACK_COMPONENT_TOOL_DEPENDS library)
set(CPACK_COMPONENT_TOOL_DESCRIPTION "The tessel command-line tool: tries the library's capabilities, with a guided tour.")

# Debian wants the licence in each package's documentation directory.
foreach(_c library development qml tool)
    string(TOUPPER ${_c} _C)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${_C}_PACKAGE_NAME}
        RENAME copyright COMPONENT ${_c} EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
