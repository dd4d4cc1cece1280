# The application's names, read once from config/app.json: the identifier (per-user folders,
# desktop entry, icon, window class), the product name, the package and program name, the
# one-line summary, and the addresses of its documentation and issue tracker. The installed
# desktop files, the Debian package and the program's start take them from here.
file(READ ${CMAKE_SOURCE_DIR}/config/app.json vorlane_app_json)
string(JSON VORLANE_APP_ID GET "${vorlane_app_json}" identifier)
string(JSON VORLANE_PRODUCT_NAME GET "${vorlane_app_json}" productName)
string(JSON VORLANE_PACKAGE_NAME GET "${vorlane_app_json}" packageName)
string(JSON VORLANE_APP_SUMMARY GET "${vorlane_app_json}" description)
string(JSON VORLANE_DOCS_URL GET "${vorlane_app_json}" helpLinks docs)
string(JSON VORLANE_ISSUES_URL GET "${vorlane_app_json}" helpLinks issues)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/config/app.json)
