# The page: build-web/site/ holds index.html, its script, zyphgen.js and zyphgen.wasm, and
# the demo module beside them. libxmp comes built for the page (scripts/web.sh builds it
# from Debian's source package) under ZYPH_WEB_XMP.
set(ZYPH_WEB_XMP "" CACHE PATH "libxmp built for the page: its include/ and lib/")
if(NOT EXISTS ${ZYPH_WEB_XMP}/lib/libxmp.a)
  message(FATAL_ERROR "ZYPH_WEB_XMP=${ZYPH_WEB_XMP} holds no lib/libxmp.a; scripts/web.sh builds one")
endif()
add_library(zyph_web_xmp STATIC IMPORTED)
set_target_properties(zyph_web_xmp PROPERTIES
  IMPORTED_LOCATION ${ZYPH_WEB_XMP}/lib/libxmp.a
  INTERFACE_INCLUDE_DIRECTORIES ${ZYPH_WEB_XMP}/include
  INTERFACE_COMPILE_DEFINITIONS BUILDING_STATIC)

# The module player driver is the program's own, device-independent; only its output is the
# page's. Built here from its sources, without the desktop's threads and SDL.
set(sound ${PROJECT_SOURCE_DIR}/src/sound)
add_library(zyph_web_sound STATIC
  ${sound}/DosMemory.cpp ${sound}/ModuleDriver.cpp ${sound}/ModuleFormat.cpp ${sound}/XmpPlayer.cpp
  ${sound}/SilentOutput.cpp)
target_include_directories(zyph_web_sound PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(zyph_web_sound PUBLIC zyph_pc PRIVATE zyph_web_xmp zyph_warnings)
# libxmp's header includes emscripten.h inside its extern "C" block, where C++ templates
# cannot be declared; included first, its guard keeps the second inclusion empty.
target_compile_options(zyph_web_sound PRIVATE "SHELL:-include emscripten.h")

set(site ${CMAKE_BINARY_DIR}/site)
add_executable(zyphgen_web WebMain.cpp WebPlatform.cpp WebAudioOutput.cpp)
target_link_libraries(zyphgen_web PRIVATE zyph_program zyph_web_keys zyph_vga zyph_web_sound zyph_web_xmp zyph_warnings)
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
target_link_libraries(make_demo_module_web PRIVATE zyph_web_sound)
target_link_options(make_demo_module_web PRIVATE -sNODERAWFS -sENVIRONMENT=node)
add_custom_command(OUTPUT ${site}/demo.mod
  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:make_demo_module_web> ${site}/demo.mod
  DEPENDS make_demo_module_web)
# The screens are embedded by a tool that runs under node and reads the real files.
target_link_options(XbinEmbed PRIVATE -sNODERAWFS -sENVIRONMENT=node)

add_custom_target(zyphgen_page ALL DEPENDS zyphgen_web ${page_outputs} ${site}/demo.mod)
