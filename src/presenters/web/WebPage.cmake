# The page: build-web/site/ holds index.html, its script, zyphgen.js and zyphgen.wasm, and
# the demo module beside them. The sound is the program's own targets (src/sound), built
# for the page over its libxmp.
set(site ${CMAKE_BINARY_DIR}/site)
# The page's program, linked twice from the same objects: zyphgen.js beside zyphgen.wasm for
# the site a host serves, and one with the wasm inside for the page that works from disk.
set(zyph_web_libraries zyph_program zyph_web_keys zyph_vga zyph_sound_core zyph_sound_xmp zyph_warnings)
add_library(zyph_web_page OBJECT WebMain.cpp WebPlatform.cpp WebAudioOutput.cpp)
target_link_libraries(zyph_web_page PRIVATE ${zyph_web_libraries})
# No eval and no new Function anywhere in the glue, so a strict Content-Security-Policy
# ('wasm-unsafe-eval' aside) runs it.
set(zyph_web_link_options
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sMODULARIZE -sEXPORT_NAME=createZyphgen -sENVIRONMENT=web -sDYNAMIC_EXECUTION=0
  -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=8MB -sTOTAL_STACK=1MB
  -sEXPORTED_RUNTIME_METHODS=FS,addRunDependency,removeRunDependency,stackSave
  -sEXIT_RUNTIME=0 -sINVOKE_RUN=1)
add_executable(zyphgen_web $<TARGET_OBJECTS:zyph_web_page>)
add_executable(zyphgen_web_single $<TARGET_OBJECTS:zyph_web_page>)
foreach(target zyphgen_web zyphgen_web_single)
  target_link_libraries(${target} PRIVATE ${zyph_web_libraries})
  target_link_options(${target} PRIVATE ${zyph_web_link_options})
endforeach()
set_target_properties(zyphgen_web PROPERTIES OUTPUT_NAME zyphgen SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${site})
set(single ${CMAKE_BINARY_DIR}/single)
set_target_properties(zyphgen_web_single PROPERTIES OUTPUT_NAME zyphgen SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${single})
target_link_options(zyphgen_web_single PRIVATE -sSINGLE_FILE)

# The page's own files, copied beside the program.
set(ZYPH_PAGE_FILES ${CMAKE_CURRENT_SOURCE_DIR}/site/index.html ${CMAKE_CURRENT_SOURCE_DIR}/site/zyphgen-page.js
  ${CMAKE_CURRENT_SOURCE_DIR}/site/zyphgen-page.css)
foreach(file ${ZYPH_PAGE_FILES})
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${site}/${name} COMMAND ${CMAKE_COMMAND} -E copy ${file} ${site}/${name}
    DEPENDS ${file})
  list(APPEND page_outputs ${site}/${name})
endforeach()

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
find_program(ZYPH_WEB_PYTHON NAMES python3 REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/zyphgen.html
  COMMAND ${ZYPH_WEB_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/MakeSingleFile.py ${site} ${single}/zyphgen.js
    ${CMAKE_BINARY_DIR}/zyphgen.html
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/MakeSingleFile.py zyphgen_web_single ${page_outputs} ${site}/demo.mod)

add_custom_target(zyphgen_page ALL DEPENDS zyphgen_web ${page_outputs} ${site}/demo.mod ${CMAKE_BINARY_DIR}/zyphgen.html)
