# The Debian package that scripts/package builds with CPack: the install rules' files under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME picmove)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "The picmove developers <dev@picmove.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "move the pictures of Taobao Assistant data packages")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Sellers on the Taobao and Tmall marketplaces export their items from the
Taobao Assistant as a data package whose descriptions show pictures hosted
elsewhere. picmove lists every picture address of a package, downloads the
pictures, stores them beside the package or uploads them into the seller's own
image space, rewrites the addresses and saves the package.
.
The package holds the window program picmove, picmove-cli for batch work and
picmove-service, which serves the extraction rules.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://picmove.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the linker does not name: Qt loads these at run time. The translations give the standard
# dialogs and the browser their Chinese, the platform plugins open the window, the WebEngine
# process and data run the login browser.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-translations-l10n, qt6-qpa-plugins, libqt6webenginecore6-bin, libqt6webengine6-data")
# Every text of the window is Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
