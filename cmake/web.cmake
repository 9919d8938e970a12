# The web page's build: the program, the export tool and huewarp-prepare for WebAssembly, and the page's
# folder (HUEWARP_WEB_DIR) that any static web server can serve. Included by CMakeLists.txt
# when the compiler is emscripten (the `web` preset).
include(ExternalProject)

set(HUEWARP_WEB_DIR ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "The page's folder")
set(HUEWARP_TESTS OFF CACHE BOOL "" FORCE)
set(HUEWARP_BENCH OFF CACHE BOOL "" FORCE)

# Emscripten's own exceptions: without them every throw aborts the run, and the program's
# traps are exceptions.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# GIF reading and PNG writing from the libraries scripts/build-web-deps made.
if(NOT EXISTS ${HUEWARP_WEB_DEPS}/lib/libgif.a)
  message(FATAL_ERROR "no WebAssembly libraries in ${HUEWARP_WEB_DEPS}: run scripts/build-web-deps")
endif()
set(ZLIB_ROOT ${HUEWARP_WEB_DEPS})
set(PNG_PNG_INCLUDE_DIR ${HUEWARP_WEB_DEPS}/include)

# The font generator runs at build time, so it is built for this machine.
function(huewarp_native_fontgen target)
  ExternalProject_Add(native_fontgen
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/cmake/fontgen
    BINARY_DIR ${CMAKE_BINARY_DIR}/native-fontgen
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/native-fontgen/fontgen)
  add_executable(${target} IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${CMAKE_BINARY_DIR}/native-fontgen/fontgen)
  add_dependencies(${target} native_fontgen)
endfunction()

# A program of the page: an ES-free factory (createX) that the page instantiates once per run,
# with its file system in memory, exiting through exit() so the page learns the status.
function(huewarp_web_program target factory)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src/host/browser/usual_umask.cpp)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${HUEWARP_WEB_DIR})
  target_link_options(${target} PRIVATE
    -sMODULARIZE=1 -sEXPORT_NAME=${factory} -sINVOKE_RUN=0 -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1 -sENVIRONMENT=web,node
    "-sEXPORTED_RUNTIME_METHODS=[FS,callMain,stringToUTF8,lengthBytesUTF8]" ${ARGN})
endfunction()

function(huewarp_web_page)
  # Waits give the browser its turn (Asyncify): the page paints and delivers keys while the
  # program works, without the program's code turned inside out.
  # The colour engine never waits (its one callback only sets colour registers), so its loops
  # are left as they are: the 800x600 rendering takes half the time.
  huewarp_web_program(huewarp createHuewarp
    -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
    -sASYNCIFY_REMOVE=@${CMAKE_SOURCE_DIR}/cmake/asyncify-remove.txt
    --js-library ${CMAKE_SOURCE_DIR}/src/host/browser/memory_disk.js
    "-sEXPORTED_FUNCTIONS=[_main,_malloc,_free,_huewarp_page_key]")
  set_property(TARGET huewarp APPEND PROPERTY LINK_DEPENDS
               ${CMAKE_SOURCE_DIR}/src/host/browser/memory_disk.js
               ${CMAKE_SOURCE_DIR}/cmake/asyncify-remove.txt)
  huewarp_web_program(huewarp-export createExport)
  # The page hands huewarp-prepare the picture its browser decoded, then runs its command line.
  huewarp_web_program(huewarp-prepare createPrepare
    "-sEXPORTED_FUNCTIONS=[_main,_huewarp_prepare_picture]")
  add_dependencies(huewarp_host native_fontgen)

  # EGA.PLT for the page, written by the samples tool under node into a folder of its own.
  set_target_properties(huewarp-samples PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                        ${CMAKE_BINARY_DIR}/tools)
  target_sources(huewarp-samples PRIVATE ${CMAKE_SOURCE_DIR}/src/host/browser/usual_umask.cpp)
  target_link_options(huewarp-samples PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
                      -sENVIRONMENT=node)
  set(samples ${CMAKE_BINARY_DIR}/samples)
  add_custom_command(
    OUTPUT ${HUEWARP_WEB_DIR}/EGA.PLT
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:huewarp-samples> ${samples} >/dev/null
    COMMAND ${CMAKE_COMMAND} -E copy ${samples}/EGA.PLT ${HUEWARP_WEB_DIR}/EGA.PLT
    DEPENDS huewarp-samples
    COMMENT "Writing EGA.PLT for the page")

  # The page itself: copied as it is.
  file(GLOB page_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
  set(copies)
  foreach(file ${page_files})
    get_filename_component(name ${file} NAME)
    add_custom_command(
      OUTPUT ${HUEWARP_WEB_DIR}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy ${file} ${HUEWARP_WEB_DIR}/${name}
      DEPENDS ${file})
    list(APPEND copies ${HUEWARP_WEB_DIR}/${name})
  endforeach()
  add_custom_target(web_page ALL DEPENDS ${HUEWARP_WEB_DIR}/EGA.PLT ${copies})
endfunction()
