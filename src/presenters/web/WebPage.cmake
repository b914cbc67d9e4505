# The page: build-web/site/ holds index.html, its script, zyphgen.js and zyphgen.wasm (the
# page's host links them, src/host/web), and the demo module beside them.
set(site ${CMAKE_BINARY_DIR}/site)
set(single ${CMAKE_BINARY_DIR}/single)

# The page's presenter: its platform of the PC and its audio output. Objects, so that every
# entry point and JS import in them reaches both of the host's links.
add_library(zyph_web OBJECT WebPlatform.cpp WebAudioOutput.cpp)
zyph_layer(zyph_web presenters/web)
target_link_libraries(zyph_web PUBLIC zyph_web_keys zyph_picture zyph_sound_core PRIVATE zyph_warnings)

# The page's markup and style (minified), copied beside the program; its script's modules, with the
# script's side of the interface with the program written from PageInterface.h, joined into
# the one module the site serves.
set(modules ${CMAKE_BINARY_DIR}/page-modules)
file(GLOB ZYPH_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/site/*.html ${CMAKE_CURRENT_SOURCE_DIR}/site/*.css)
file(GLOB ZYPH_PAGE_MODULES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/site/*.js)
find_program(ZYPH_WEB_PYTHON NAMES python3 REQUIRED)
foreach(file ${ZYPH_PAGE_FILES})
  get_filename_component(name ${file} NAME)
  if(name MATCHES "\\.css$")
    add_custom_command(OUTPUT ${site}/${name}
      COMMAND ${ZYPH_WEB_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/MakeSingleFile.py css ${file} ${site}/${name}
      DEPENDS ${file} ${CMAKE_CURRENT_SOURCE_DIR}/MakeSingleFile.py)
  else()
    add_custom_command(OUTPUT ${site}/${name} COMMAND ${CMAKE_COMMAND} -E copy ${file} ${site}/${name}
      DEPENDS ${file})
  endif()
  list(APPEND page_outputs ${site}/${name})
endforeach()
find_program(ZYPH_WEB_TERSER NAMES terser REQUIRED)
add_custom_command(OUTPUT ${site}/zyphgen-page.js
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${modules}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${modules}
  COMMAND ${CMAKE_COMMAND} -E copy ${ZYPH_PAGE_MODULES} ${modules}
  COMMAND ${ZYPH_WEB_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/MakeInterface.py ${CMAKE_CURRENT_SOURCE_DIR}/PageInterface.h
    ${modules}/page-interface.js
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
    ${ZYPH_WEB_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/MakeSingleFile.py join ${modules} ${site}/zyphgen-page.js ${ZYPH_WEB_TERSER}
  DEPENDS ${ZYPH_PAGE_MODULES} ${CMAKE_CURRENT_SOURCE_DIR}/MakeInterface.py ${CMAKE_CURRENT_SOURCE_DIR}/PageInterface.h
    ${CMAKE_CURRENT_SOURCE_DIR}/MakeSingleFile.py)
list(APPEND page_outputs ${site}/zyphgen-page.js)

# The demo module, made by the same tool as for the terminal, run under node with the real
# file system.
add_executable(make_demo_module_web ${PROJECT_SOURCE_DIR}/tools/demo-module/main.cpp)
target_link_libraries(make_demo_module_web PRIVATE zyph_sound_core zyph_sound_xmp)
target_link_options(make_demo_module_web PRIVATE -sNODERAWFS -sENVIRONMENT=node)
add_custom_command(OUTPUT ${site}/demo.mod
  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:make_demo_module_web> ${site}/demo.mod
  DEPENDS make_demo_module_web)
# The screens are embedded by a tool that runs under node and reads the real files.
target_link_options(XbinEmbed PRIVATE -sNODERAWFS -sENVIRONMENT=node)

# The page to keep: index.html with its style, its scripts, the program and the demo module
# inside, one file that runs when opened from disk.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/zyphgen.html
  COMMAND ${ZYPH_WEB_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/MakeSingleFile.py page ${site} ${single}/zyphgen.js
    ${CMAKE_BINARY_DIR}/zyphgen.html
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/MakeSingleFile.py zyphgen_web_single ${page_outputs} ${site}/demo.mod)

add_custom_target(zyphgen_page ALL DEPENDS zyphgen_web ${page_outputs} ${site}/demo.mod ${CMAKE_BINARY_DIR}/zyphgen.html)
