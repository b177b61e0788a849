# cmake --install on Linux and the Debian package made from it, all in the
# component "plugins" (a JUCE source tree added to the build installs the
# framework under its own rules; the package leaves it out):
#
#   lib/vst3, lib/lv2   the plug-in bundles, where Linux hosts look for them
#   bin                 the Standalone app, as zenthar-calculator
#   share/...           its desktop entry, icons, AppStream metainfo and
#                       manual page, the package's copyright and changelog
#
# Binaries are stripped as Debian's tools strip them when the install is
# asked to strip (cmake --install --strip, and cpack).

set(ZENTHAR_PACKAGE zenthar-calculator)
set(ZENTHAR_APP_ID ${ZENTHAR_BUNDLE_ID})
set(ZENTHAR_PACKAGING_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(ZENTHAR_GENERATED_DIR "${PROJECT_BINARY_DIR}/packaging")

# The release date: SOURCE_DATE_EPOCH when set (reproducible builds), else
# the date of the VERSION file's last change.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    string(TIMESTAMP ZENTHAR_RELEASE_DATE "%Y-%m-%d" UTC)
    string(TIMESTAMP ZENTHAR_RELEASE_STAMP "%a, %d %b %Y %H:%M:%S +0000" UTC)
else()
    file(TIMESTAMP "${PROJECT_SOURCE_DIR}/VERSION" ZENTHAR_RELEASE_DATE "%Y-%m-%d" UTC)
    file(TIMESTAMP "${PROJECT_SOURCE_DIR}/VERSION" ZENTHAR_RELEASE_STAMP "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
set(ZENTHAR_VERSION "${PROJECT_VERSION}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ZENTHAR_PACKAGING_DIR}/changes.txt")

# The framework's licence follows its version (see the README).
set(ZENTHAR_JUCE_VERSION "${JUCE_VERSION}")
if(JUCE_VERSION VERSION_LESS 8)
    set(ZENTHAR_JUCE_LICENSE "GPL-3")
    set(ZENTHAR_JUCE_LICENSE_PARAGRAPH "
License: GPL-3
 JUCE 7 is offered under the GNU General Public License version 3 (some of
 its core modules under the ISC licence) or a commercial licence; this
 package uses it under the GPL.
 .
 On Debian systems, the complete text of the GNU General Public License
 version 3 can be found in \"/usr/share/common-licenses/GPL-3\".")
else()
    set(ZENTHAR_JUCE_LICENSE "AGPL-3")
    set(ZENTHAR_JUCE_LICENSE_PARAGRAPH "
License: AGPL-3
 JUCE 8 and newer are offered under the GNU Affero General Public License
 version 3 or a commercial licence; this package uses it under the AGPL.
 .
 The complete text of the GNU Affero General Public License version 3 is at
 https://www.gnu.org/licenses/agpl-3.0.txt.")
endif()

configure_file("${ZENTHAR_PACKAGING_DIR}/copyright.in" "${ZENTHAR_GENERATED_DIR}/copyright" @ONLY)
configure_file("${ZENTHAR_PACKAGING_DIR}/metainfo.xml.in"
    "${ZENTHAR_GENERATED_DIR}/${ZENTHAR_APP_ID}.metainfo.xml" @ONLY)
configure_file("${ZENTHAR_PACKAGING_DIR}/${ZENTHAR_PACKAGE}.1" "${ZENTHAR_GENERATED_DIR}/${ZENTHAR_PACKAGE}.1" @ONLY)

# The changelog of a native package, in Debian's format: this release and
# its changes (packaging/changes.txt: "* " starts a change, two blanks go on
# with it, no line longer than 78 characters).
file(STRINGS "${ZENTHAR_PACKAGING_DIR}/changes.txt" ZENTHAR_CHANGES)
set(ZENTHAR_CHANGELOG "${ZENTHAR_PACKAGE} (${PROJECT_VERSION}) unstable; urgency=medium\n\n")
foreach(change IN LISTS ZENTHAR_CHANGES)
    string(APPEND ZENTHAR_CHANGELOG "  ${change}\n")
endforeach()
string(APPEND ZENTHAR_CHANGELOG "\n -- ${ZENTHAR_MAKER} <${ZENTHAR_MAKER_EMAIL}>  ${ZENTHAR_RELEASE_STAMP}\n")
file(WRITE "${ZENTHAR_GENERATED_DIR}/changelog" "${ZENTHAR_CHANGELOG}")

# Compressed as Debian's tools compress them: gzip -9, no name or time stamp.
foreach(text changelog ${ZENTHAR_PACKAGE}.1)
    execute_process(COMMAND gzip -9nkf "${ZENTHAR_GENERATED_DIR}/${text}" RESULT_VARIABLE gzipFailed)
    if(gzipFailed)
        message(FATAL_ERROR "gzip could not compress ${ZENTHAR_GENERATED_DIR}/${text}")
    endif()
endforeach()

#------------------------------------------------------------------------------
# Plug-in modules are not programs: read and write for the owner, read for all.
set(ZENTHAR_MODULE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(ZENTHAR_FOLDER_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:ZentharCalculator_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
    DESTINATION lib/vst3 COMPONENT plugins
    FILE_PERMISSIONS ${ZENTHAR_MODULE_PERMISSIONS} DIRECTORY_PERMISSIONS ${ZENTHAR_FOLDER_PERMISSIONS})
install(DIRECTORY "$<TARGET_FILE_DIR:ZentharCalculator_LV2>"
    DESTINATION lib/lv2 COMPONENT plugins
    FILE_PERMISSIONS ${ZENTHAR_MODULE_PERMISSIONS} DIRECTORY_PERMISSIONS ${ZENTHAR_FOLDER_PERMISSIONS})
# A command name without blanks, as programs in bin have.
install(PROGRAMS "$<TARGET_FILE:ZentharCalculator_Standalone>"
    DESTINATION bin COMPONENT plugins RENAME ${ZENTHAR_PACKAGE})

install(FILES "${ZENTHAR_PACKAGING_DIR}/${ZENTHAR_PACKAGE}.desktop" DESTINATION share/applications COMPONENT plugins)
install(FILES "${ZENTHAR_GENERATED_DIR}/${ZENTHAR_APP_ID}.metainfo.xml" DESTINATION share/metainfo COMPONENT plugins)
install(FILES "${ZENTHAR_PACKAGING_DIR}/${ZENTHAR_PACKAGE}.svg" DESTINATION share/icons/hicolor/scalable/apps COMPONENT plugins)
foreach(size 256 512)
    install(FILES "${ZENTHAR_PACKAGING_DIR}/${ZENTHAR_PACKAGE}-${size}.png"
        DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${ZENTHAR_PACKAGE}.png COMPONENT plugins)
endforeach()
install(FILES "${ZENTHAR_GENERATED_DIR}/${ZENTHAR_PACKAGE}.1.gz" DESTINATION share/man/man1 COMPONENT plugins)
install(FILES "${ZENTHAR_GENERATED_DIR}/copyright" "${ZENTHAR_GENERATED_DIR}/changelog.gz"
    DESTINATION share/doc/${ZENTHAR_PACKAGE} COMPONENT plugins)

# Stripped as dh_strip strips: shared objects of everything but what they
# export, programs of their symbols; both without .comment and .note.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
        file(GLOB_RECURSE modules \"\${root}/lib/vst3/Zenthar Calculator.vst3/*.so\" \"\${root}/lib/lv2/Zenthar Calculator.lv2/*.so\")
        foreach(binary IN LISTS modules)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note --strip-unneeded \"\${binary}\")
        endforeach()
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note \"\${root}/bin/${ZENTHAR_PACKAGE}\")
    endif()" COMPONENT plugins)

#------------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZENTHAR_PACKAGE})
set(CPACK_PACKAGE_VENDOR "${ZENTHAR_MAKER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${ZENTHAR_MAKER} <${ZENTHAR_MAKER_EMAIL}>")
# The summary, then the long description; CPack indents its lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "tempo and note frequency reference (LV2, VST3, standalone)
Zenthar Calculator shows, for the current tempo, how long every note value
lasts in milliseconds and the matching rate in hertz, straight, dotted and
triplet, from a whole bar down to a 1/512 note, and a note frequency chart
(A4 = 440 Hz). A button copies the visible table to the clipboard.
.
This package holds the LV2 and VST3 audio effect plug-ins, which pass audio
through untouched and follow the host's tempo, and the standalone
application zenthar-calculator.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Only our component: build folder, project, component, folder in the package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};plugins;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZENTHAR_MAKER_WEBSITE}")
# The virtual packages Debian's plug-in packages provide (vst-plugin marks
# VST2 plug-ins, vst3-plugin VST3 ones).
set(CPACK_DEBIAN_PACKAGE_PROVIDES "lv2-plugin, vst3-plugin")
# Depends: the shared libraries the binaries link (dpkg-shlibdeps), the X11
# libraries the framework opens by name when it opens a window, and what it
# draws text with: its font folders come from fontconfig's fonts.conf (without
# it, none are searched and no text is drawn), and a font of a family it takes
# for sans-serif.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(ZENTHAR_DEBIAN_X11_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrender1, libxrandr2, libxss1")
set(ZENTHAR_DEBIAN_FONT_DEPENDS "fontconfig-config, fonts-dejavu-core | fonts-liberation2 | fonts-liberation | fonts-freefont-ttf | ttf-bitstream-vera")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${ZENTHAR_DEBIAN_X11_DEPENDS}, ${ZENTHAR_DEBIAN_FONT_DEPENDS}")
# JACK is opened by name too, when it is there; ALSA serves otherwise.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libjack-jackd2-0 | libjack-0.125")
include(CPack)
