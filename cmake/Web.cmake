# The web client: one WebAssembly module (a browser has no shared libraries), its page and its
# content package. Built by scripts/web-build under emcmake, against the libraries that
# scripts/web-deps built into the web prefix.
#
# A file under a "web/" folder replaces its namesake one level up; files that need what a page
# cannot have (threads, sockets, the embedded server) are left out.

set(TORVIK_WEB_SERVER "ws://127.0.0.1:8080/" CACHE STRING "Server address of the page, unless its query string names one")
set(TORVIK_WEB_PACKAGE "" CACHE PATH "Folder that becomes the content package (made by scripts/web-build)")
# WebAssembly's own exceptions: a module an eighth smaller that starts faster than with
# -fexceptions (JavaScript-based, for runtimes without them).
set(TORVIK_WEB_EXCEPTIONS "-fwasm-exceptions" CACHE STRING "How the module throws: -fwasm-exceptions or -fexceptions")
set(TORVIK_WEB_FONT "/content/fonts/torvik-subset.ttf" CACHE STRING "Font the web client starts with")

# Optimised for size: the module is most of the first download.
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-Oz -DNDEBUG")

find_package(SDL2 REQUIRED CONFIG)
find_package(Freetype REQUIRED)
find_package(SDL2_mixer REQUIRED CONFIG)
find_package(box2d REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(fmt REQUIRED)

set(web_dirs src/platform src/core src/puzzle src/ui src/net src/rewards src/ads src/host src/app)
set(web_srcs "")
foreach(d ${web_dirs})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${d}/*.cpp")
  list(APPEND web_srcs ${found})
endforeach()
list(FILTER web_srcs EXCLUDE REGEX "/main\\.cpp$")
foreach(src ${web_srcs})
  if(src MATCHES "^(.*)/web/([^/]+)$")
    list(REMOVE_ITEM web_srcs "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
  endif()
endforeach()
list(FILTER web_srcs EXCLUDE REGEX "/platform/network/tls/")  # the browser does the TLS
list(REMOVE_ITEM web_srcs ${CMAKE_SOURCE_DIR}/src/platform/network/IoThread.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/network/TlsSessions.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/engine/SharedLibrary.cpp)

add_executable(torvik ${web_srcs} ${CMAKE_SOURCE_DIR}/src/app/web/main.cpp)
set_target_properties(torvik PROPERTIES SUFFIX ".js")
target_include_directories(torvik PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
# stb (header-only, from libstb-dev) decodes images as on the desktop; the host's include folder
# itself must not be seen by the web compiler, so only its stb folder is linked in.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/stb-include)
file(CREATE_LINK /usr/include/stb ${CMAKE_BINARY_DIR}/stb-include/stb SYMBOLIC)
target_include_directories(torvik SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/stb-include)
target_compile_definitions(torvik PRIVATE TORVIK_CONTENT_DIR="/content"
  TORVIK_FONT_PATH="${TORVIK_WEB_FONT}" TORVIK_WEB_SERVER="${TORVIK_WEB_SERVER}")
# GCC-only warning switches of the common flags; the coroutine TS of clang 14 warns on every use.
target_compile_options(torvik PRIVATE ${TORVIK_WEB_EXCEPTIONS} -Wno-unknown-warning-option
  -Wno-deprecated-experimental-coroutine)
# libc++'s std::function without target() and target_type(): otherwise every closure stored in
# one keeps its type's name in the module. The game needs neither; dynamic_cast keeps working.
target_compile_definitions(torvik PRIVATE _LIBCPP_NO_RTTI)
target_precompile_headers(torvik PRIVATE ${CMAKE_SOURCE_DIR}/cmake/Precompiled.h)

# SDL2::SDL2-static is the only SDL target of a static build; the companions name SDL2::SDL2.
if(NOT TARGET SDL2::SDL2 AND TARGET SDL2::SDL2-static)
  add_library(SDL2::SDL2 ALIAS SDL2::SDL2-static)
endif()
find_library(TORVIK_VORBISFILE_LIB vorbisfile REQUIRED)
find_library(TORVIK_VORBIS_LIB vorbis REQUIRED)
find_library(TORVIK_OGG_LIB ogg REQUIRED)
target_link_libraries(torvik PRIVATE Freetype::Freetype SDL2_mixer::SDL2_mixer-static
  SDL2::SDL2 box2d::box2d nlohmann_json::nlohmann_json fmt::fmt
  ${TORVIK_VORBISFILE_LIB} ${TORVIK_VORBIS_LIB} ${TORVIK_OGG_LIB})

set(web_js ${CMAKE_SOURCE_DIR}/web)
target_link_options(torvik PRIVATE -Oz ${TORVIK_WEB_EXCEPTIONS} -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sFETCH=1 -lwebsocket.js -lidbfs.js -sFORCE_FILESYSTEM=1 -sMINIFY_HTML=0
  -sEXPORTED_RUNTIME_METHODS=[FS,IDBFS,addRunDependency,removeRunDependency,ccall,FS_createPath,FS_createDataFile,FS_createPreloadedFile]
  -sEXPORTED_FUNCTIONS=[_main,_torvik_font_arrived]
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[torvik_sdl_runtime] --js-library ${web_js}/library_torvik.js
  --pre-js ${web_js}/storage.js)
set_property(TARGET torvik APPEND PROPERTY LINK_DEPENDS ${web_js}/storage.js
  ${web_js}/library_torvik.js)
if(TORVIK_WEB_PACKAGE)
  # The package loads before main: it holds what the first frame needs.
  target_link_options(torvik PRIVATE --preload-file ${TORVIK_WEB_PACKAGE}@/content)
  # The package is written into the link's output: a changed file links again.
  file(GLOB_RECURSE web_package_files CONFIGURE_DEPENDS ${TORVIK_WEB_PACKAGE}/*)
  set_property(TARGET torvik APPEND PROPERTY LINK_DEPENDS ${web_package_files})
endif()
