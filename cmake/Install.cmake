# Where an installed Lorvik lives, and the Debian package made from the same
# build (`cpack -G DEB` in the build folder; scripts/package.sh does both).
# Included at the end of the top-level CMakeLists.txt, after every target.
include(GNUInstallDirs)

# The programs, with their relocations read-only once loaded. The backup tool
# is picked up in builds that have it.
set(LORVIK_PROGRAMS lorvik)
if(TARGET lorvik-backup)
  list(APPEND LORVIK_PROGRAMS lorvik-backup)
endif()
foreach(program IN LISTS LORVIK_PROGRAMS)
  target_link_options(${program} PRIVATE LINKER:-z,relro,-z,now)
endforeach()
install(TARGETS ${LORVIK_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/lorvik.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/src/ui/qt/icons/lorvik.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/org.example.lorvik.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian wants the manual page and the changelog compressed without a time stamp.
set(LORVIK_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${LORVIK_PACKAGING_OUT})
foreach(pair "lorvik.1;lorvik.1.gz" "lorvik-backup.1;lorvik-backup.1.gz" "changelog;changelog.gz")
  list(GET pair 0 from)
  list(GET pair 1 to)
  execute_process(COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/${from}
                  OUTPUT_FILE ${LORVIK_PACKAGING_OUT}/${to})
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/lorvik.1
             ${PROJECT_SOURCE_DIR}/packaging/lorvik-backup.1 ${PROJECT_SOURCE_DIR}/packaging/changelog)
install(FILES ${LORVIK_PACKAGING_OUT}/lorvik.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET lorvik-backup)
  install(FILES ${LORVIK_PACKAGING_OUT}/lorvik-backup.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${LORVIK_PACKAGING_OUT}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lorvik)

# The package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lorvik)
set(CPACK_PACKAGE_VERSION 0.9f)
set(CPACK_PACKAGE_VENDOR "Lorvik developers")
set(CPACK_PACKAGE_CONTACT "Lorvik developers <lorvik@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Lorvik developers <lorvik@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Libraries from what the programs link; the rest is what they load at run
# time: the X platform plugin, the faces that stand in for "Tahoma" and
# "Courier New", and the toolkit's German texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fonts-wine, fonts-liberation | fonts-liberation2, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "personal knowledge base of records (Merkwerk-Datenbank)
Lorvik keeps a personal knowledge base in one SQLite database. Every record
has an ID, keywords, a title, authors, sources and a document text of any
length. Records are browsed, searched, edited, linked to each other by
@ID: references, exported to and imported from backup files (LVX or CSV)
and shown as record sheets. The user interface is German.

Lorvik ist eine persönliche Wissensdatenbank in einer SQLite-Datenbank. Jeder
Datensatz hat eine ID, Schlagworte, einen Titel, Autoren, Quellen und einen
Text beliebiger Länge. Datensätze werden durchsucht, bearbeitet, über
@ID:-Verweise verknüpft, als LVX- oder CSV-Datei gesichert und
eingelesen und als Datenblatt angezeigt.")
include(CPack)
