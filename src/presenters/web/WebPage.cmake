# The page: build-web/site/ holds index.html, its script, zyphgen.js and zyphgen.wasm, and
# the demo module beside them. The sound is the program's own targets (src/sound), built
# for the page over its libxmp.
set(site ${CMAKE_BINARY_DIR}/site)
add_executable(zyphgen_web WebMain.cpp WebPlatform.cpp WebAudioOutput.cpp)
target_link_libraries(zyphgen_web PRIVATE zyph_program zyph_web_keys zyph_vga zyph_sound_core zyph_sound_xmp
  zyph_warnings)
set_target_properties(zyphgen_web PROPERTIES OUTPUT_NAME zyphgen SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${site})
target_link_options(zyphgen_web PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sMODULARIZE -sEXPORT_NAME=createZyphgen -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=8MB -sTOTAL_STACK=1MB
  -sEXPORTED_RUNTIME_METHODS=FS,ccall,addRunDependency,removeRunDependency
  -sEXIT_RUNTIME=0 -sINVOKE_RUN=1)

# The page's own files, copied beside the program.
set(ZYPH_PAGE_FILES ${CMAKE_CURRENT_SOURCE_DIR}/site/index.html ${CMAKE_CURRENT_SOURCE_DIR}/site/zyphgen-page.js)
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

add_custom_target(zyphgen_page ALL DEPENDS zyphgen_web ${page_outputs} ${site}/demo.mod)
