# Checks that every source file of the engine includes only headers of its own library or
# of the libraries below it. The order, bottom to top:
#
#   common, zel, platform (its win32 and sim sides apart), services, script,
#   media | engine | system | ui (side by side: they meet only through the run slots),
#   startup, then the tools, benchmarks and end-to-end tests, which may use everything.
#
# Unit tests beside a module may also include the test support headers and the simulated
# (or, for the Windows tests, the real) platform.
#
# Run as: cmake -DROOT=<source folder> -P cmake/CheckLayers.cmake
cmake_minimum_required(VERSION 3.21)
if(NOT ROOT)
  message(FATAL_ERROR "CheckLayers: set ROOT to the source folder")
endif()

set(base_platform common zel platform)
set(base_services ${base_platform} services)
set(base_script ${base_services} script)

# Library folder -> the include folders it may use.
set(allowed_common common)
set(allowed_zel common zel)
set(allowed_platform ${base_platform})
set(allowed_platform/sim ${base_platform} platform/sim)
set(allowed_platform/win32 ${base_platform} platform/win32)
set(allowed_services ${base_services})
set(allowed_script ${base_script})
foreach(tier media engine system ui)
  set(allowed_${tier} ${base_script} ${tier})
endforeach()
# The Games Explorer library: a DLL of its own on the system's headers alone.
set(allowed_gameux gameux)
# The assembly cache tool of Remove Assemblies: a program of its own, the same.
set(allowed_gactool gactool)
set(allowed_startup ${base_script} media engine system ui startup platform/sim platform/win32)
set(allowed_support ${base_script} media engine system ui startup platform/sim support)

set(test_extras support platform/sim platform/win32)

# The library a file belongs to, from its path below ROOT; empty for code that may use
# everything (tools, benchmarks, end-to-end tests).
function(library_of rel out)
  if(rel MATCHES "^src/platform/(sim|win32)/")
    set(${out} "platform/${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(rel MATCHES "^src/([a-z0-9_]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(rel MATCHES "^zel/")
    set(${out} "zel" PARENT_SCOPE)
  elseif(rel MATCHES "^tests/support/")
    set(${out} "support" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# The folder an include names: "platform/sim" and "platform/win32" apart from "platform".
function(folder_of header out)
  if(header MATCHES "^platform/(sim|win32)/")
    set(${out} "platform/${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(header MATCHES "^([a-z0-9_]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/src/*.inc
  ${ROOT}/zel/*.h ${ROOT}/zel/*.cpp
  ${ROOT}/tests/support/*.h)

set(violations 0)
foreach(rel ${sources})
  library_of(${rel} lib)
  if(lib STREQUAL "")
    continue()
  endif()
  if(NOT DEFINED allowed_${lib})
    message(SEND_ERROR "${rel}: the library \"${lib}\" has no place in the layer order (cmake/CheckLayers.cmake)")
    math(EXPR violations "${violations} + 1")
    continue()
  endif()
  set(allowed ${allowed_${lib}})
  if(rel MATCHES "_test\\.cpp$|_test_support\\.h$|_test_root\\.h$")
    list(APPEND allowed ${test_extras})
  endif()
  file(STRINGS ${ROOT}/${rel} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(n 0)
  foreach(line IN LISTS lines)
    string(REGEX MATCH "\"([^\"]+)\"" quoted "${line}")
    set(header "${CMAKE_MATCH_1}")
    folder_of("${header}" folder)
    if(folder STREQUAL "" OR folder IN_LIST allowed)
      continue()
    endif()
    # Headers that name no library folder of ours (a generated file, a sibling) pass.
    if(NOT DEFINED allowed_${folder} AND NOT folder STREQUAL "tools" AND NOT folder STREQUAL "support")
      continue()
    endif()
    string(REPLACE ";" ", " allowed_text "${allowed}")
    message(SEND_ERROR "${rel}: includes \"${header}\", but ${lib} may include only: ${allowed_text}")
    math(EXPR violations "${violations} + 1")
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} include(s) against the layer order")
endif()
list(LENGTH sources count)
message(STATUS "layer order kept by ${count} files")
