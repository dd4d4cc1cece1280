# The Debian package (cpack -G DEB in the build folder): what `cmake --install` installs, under
# /usr, stripped, depending on Debian's runtime packages of the libraries the executable links, as
# dpkg-shlibdeps finds them. The engine is not part of it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VORLANE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Vorlane)
set(CPACK_PACKAGE_CONTACT "Vorlane Workbench developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VORLANE_DOCS_URL})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${VORLANE_APP_SUMMARY}
${VORLANE_PRODUCT_NAME} is a desktop query environment and chat assistant for the Vorlane SQL
engine: an SQL editor with streamed results, the engine's registry of providers, a query library
and an assistant that works through the engine's own tools.
.
The Vorlane engine is not part of this package. The workbench finds an engine installed on the
system (or set in its Settings), or one placed at
/usr/libexec/${VORLANE_PACKAGE_NAME}/vorlane.")

include(CPack)
