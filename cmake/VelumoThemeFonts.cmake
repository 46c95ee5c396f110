# The theme fonts that scripts/fetch-theme-fonts puts in .deps/theme-fonts/<family>/ are compiled into App
# as resources under ":/theme-fonts/<family>/". Without them (setup not run since they were added) the
# build goes on and those themes draw in their fallback fonts.
set(VELUMO_THEME_FONTS_DIR ${PROJECT_SOURCE_DIR}/.deps/theme-fonts)
file(GLOB_RECURSE VELUMO_THEME_FONT_FILES CONFIGURE_DEPENDS ${VELUMO_THEME_FONTS_DIR}/*.woff2)
if(VELUMO_THEME_FONT_FILES)
  set(qrc "<RCC>\n  <qresource prefix=\"/theme-fonts\">\n")
  foreach(path IN LISTS VELUMO_THEME_FONT_FILES)
    file(RELATIVE_PATH alias ${VELUMO_THEME_FONTS_DIR} ${path})
    string(APPEND qrc "    <file alias=\"${alias}\">${path}</file>\n")
  endforeach()
  string(APPEND qrc "  </qresource>\n</RCC>\n")
  # Written only when it changes, so the resources are not rebuilt on every configure.
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/theme_fonts.qrc CONTENT "${qrc}" @ONLY)
  qt5_add_resources(VELUMO_THEME_FONT_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/theme_fonts.qrc)
  target_sources(App PRIVATE ${VELUMO_THEME_FONT_SOURCES})
  set_source_files_properties(${VELUMO_THEME_FONT_SOURCES} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
else()
  message(WARNING "Theme fonts missing (run scripts/setup): their themes will use fallback fonts")
endif()
