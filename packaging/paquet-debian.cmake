# Paquet Debian de Cerulia (CPack, générateur DEB) : cerulia_<version>_amd64.deb, installé sous
# /usr. Les dépendances des bibliothèques liées viennent de dpkg-shlibdeps ; s'y ajoutent les
# greffons que Qt charge à l'exécution et qu'aucune édition de liens ne révèle.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cerulia)
set(CPACK_PACKAGE_VENDOR orvalis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Orvalis — Logiciel Pharmacie (desktop)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "orvalis <pharmacie@orvalis.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CERULIA_ADRESSE_FABRICANT}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Orvalis — Logiciel Pharmacie (desktop)\n Client de bureau de l'officine sur la plateforme Orvalis : vente au\n comptoir, caisse, catalogue, stock par lot, fournisseurs, crédits clients,\n commandes en ligne, tableau de bord et rapports, hors ligne d'abord.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Ce que Qt charge à l'exécution sans que l'édition de liens le montre : WebP des photos
# (qt6-image-formats-plugins ; JPEG et GIF sont dans libqt6gui6 avec l'affichage X11), la
# position de l'appareil (libqt6positioning6-plugins), l'icône SVG de la zone de notification
# (greffon de libqt6svg6) et les autorités de confiance du système pour le https
# (ca-certificates ; le greffon TLS OpenSSL est dans libqt6network6).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-image-formats-plugins, libqt6positioning6-plugins, libqt6svg6, ca-certificates")
# Recommandés : le trousseau qui garde la session, la caméra (GStreamer, greffon de
# libqt6multimedia6), l'affichage Wayland natif, les emoji en couleur des textes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gnome-keyring, gstreamer1.0-plugins-good, qt6-wayland, fonts-noto-color-emoji")
include(CPack)
