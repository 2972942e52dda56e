# Checks the includes of every C++ file of src/, zel/, tests/, tools/ and bench/:
#
# - the layer order: a library includes only headers of its own and of the libraries
#   below it. Bottom to top:
#
#     common, zel, platform (its win32 and sim sides apart), services, script,
#     media | engine | system | ui (side by side: they meet only through the run slots),
#     startup, then the tools, benchmarks and end-to-end tests, which may use everything.
#
#   Unit tests beside a module may also include the test support headers and the
#   simulated (or, for the Windows tests, the real) platform. An include is judged by the
#   file it reaches (beside the including file first, then below src/, the source folder
#   and tests/, as the compiler looks), not by how its path is spelt.
# - our own headers are included in quotes, never in angle brackets;
# - no include path climbs with "..", not even within one library: every header has one
#   spelling, from the include root ("engine/install_engine.h"), so that a search for a
#   header's includers finds them all and a moved folder cannot change what a path reaches;
# - system headers of Windows appear only in the places listed in `windows_places`. Any
#   system header that is no C or C++ standard header, none of the libraries we use
#   (googletest, zlib, OpenSSL) and no POSIX header of the host counts as one; so does a
#   quoted name that is no file of ours. Nor may a file elsewhere include a header of ours
#   that itself includes one: it would bring the system's header along.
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
# What may use everything of ours.
set(top_layers tools tests bench)

# The files that may include system headers of Windows: the Windows side of the platform,
# the engine's helper programs and libraries, zel's DLL entry points, its Windows code
# (win32_*: input/output, the code page) and cryptography, the test of zel's DLL, and the
# Windows-only helper programs of the tests and benchmarks. Each entry must name a file
# that exists.
set(windows_places
  "^src/platform/win32/"
  "^src/gameux/"
  "^src/gactool/"
  "^zel/zel_exports\\.cpp$"
  "^zel/win32_[a-z0-9_]+\\.(h|cpp)$"
  "^zel/zip_crypto_bcrypt\\.cpp$"
  "^zel/zel_dll_test\\.cpp$"
  "^tests/e2e/exit_code_runner\\.cpp$"
  "^tests/e2e/fixtures/self_registering_library\\.cpp$"
  "^bench/copy_loop_windows\\.cpp$")

# The system headers that are not Windows's.
set(standard_headers
  # C
  assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h
  math.h setjmp.h signal.h stdalign.h stdarg.h stdatomic.h stdbool.h stddef.h stdint.h
  stdio.h stdlib.h stdnoreturn.h string.h tgmath.h threads.h time.h uchar.h wchar.h wctype.h
  # C++
  algorithm any array atomic barrier bit bitset cassert ccomplex cctype cerrno cfenv cfloat
  charconv chrono cinttypes ciso646 climits clocale cmath codecvt compare complex concepts
  condition_variable coroutine csetjmp csignal cstdalign cstdarg cstdbool cstddef cstdint
  cstdio cstdlib cstring ctgmath ctime cuchar cwchar cwctype deque exception execution
  expected filesystem format forward_list fstream functional future generator
  initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map
  mdspan memory memory_resource mutex new numbers numeric optional ostream print queue random
  ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span
  spanstream sstream stack stacktrace stdexcept stdfloat stop_token streambuf string
  string_view strstream syncstream system_error thread tuple type_traits typeindex typeinfo
  unordered_map unordered_set utility valarray variant vector version)
set(library_header_pattern "^(gtest|gmock|openssl)/|^(zlib|zconf)\\.h$")
set(posix_headers unistd.h fcntl.h dirent.h poll.h spawn.h iconv.h pthread.h)
set(posix_header_pattern "^(sys|arpa|netinet)/")

# The library a file belongs to, from its path below ROOT: a library folder, "support"
# for the test support headers, "tools", "tests" or "bench" for the code that may use
# everything; empty for a file in none of them.
function(layer_of rel out)
  if(rel MATCHES "^src/platform/(sim|win32)/")
    set(${out} "platform/${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(rel MATCHES "^src/([a-z0-9_]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(rel MATCHES "^zel/")
    set(${out} "zel" PARENT_SCOPE)
  elseif(rel MATCHES "^tests/support/")
    set(${out} "support" PARENT_SCOPE)
  elseif(rel MATCHES "^(tools|tests|bench)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# The file below ROOT an include reaches, looked for as the compiler does (a quoted name
# beside the including file first, then in the include folders); empty when it is no
# file of ours.
function(resolve_include rel header quoted out)
  set(bases src . tests)
  if(quoted)
    get_filename_component(dir "${rel}" DIRECTORY)
    list(PREPEND bases "${dir}")
  endif()
  foreach(base IN LISTS bases)
    cmake_path(SET candidate NORMALIZE "${ROOT}/${base}/${header}")
    if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
      file(RELATIVE_PATH found "${ROOT}" "${candidate}")
      if(NOT found MATCHES "^\\.\\./")
        set(${out} "${found}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# How a header of ours is written: from src/ or tests/, or else from ROOT.
function(spelling_of rel out)
  if(rel MATCHES "^(src|tests)/(.*)$")
    set(${out} "${CMAKE_MATCH_2}" PARENT_SCOPE)
  else()
    set(${out} "${rel}" PARENT_SCOPE)
  endif()
endfunction()

# Whether a system header (one that is no file of ours) is Windows's.
function(is_windows_header header out)
  if(header IN_LIST standard_headers OR header IN_LIST posix_headers OR header MATCHES "${library_header_pattern}"
     OR header MATCHES "${posix_header_pattern}")
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

set(patterns "")
foreach(folder src zel tests tools bench)
  foreach(extension h hh hpp hxx inc ipp c cc cpp cxx)
    list(APPEND patterns "${ROOT}/${folder}/*.${extension}")
  endforeach()
endforeach()
file(GLOB_RECURSE sources RELATIVE ${ROOT} LIST_DIRECTORIES false ${patterns})
list(SORT sources)

# Every refusal, said together at the end.
set(problems "")
function(refuse)
  string(CONCAT problem ${ARGV})
  set(problems ${problems} "${problem}" PARENT_SCOPE)
endfunction()

# The includes of every file, read before any is judged: whether an include may stand
# depends on what the header it reaches includes. One record an include,
# "line@QV@how@QV@shown@QV@target": how is QUOTED, ANGLED or NONE (no header name), shown
# the operand as written (`"name"`, `<name>`), the target the file of ours it reaches
# (empty for a system header). A file that includes a Windows header itself has the
# first one it includes in windows_header_<file>.
foreach(rel IN LISTS sources)
  # The directives, with what CMake's lists cannot hold taken out (no header name has
  # it) and continued lines joined; a joint is marked so that line numbers stay right.
  file(READ ${ROOT}/${rel} content)
  string(REGEX REPLACE "[][;\r]" " " content "${content}")
  string(REGEX REPLACE "\\\\\n" "@QV_JOINED@" content "${content}")
  string(REGEX MATCHALL "(^|\n)[ \t]*#[^\n]*" directives "${content}")
  set(includes "")
  foreach(directive IN LISTS directives)
    string(REPLACE "@QV_JOINED@" "" line "${directive}")
    string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " line "${line}")
    if(NOT line MATCHES "^\n?[ \t]*#[ \t]*(include|include_next|import)([^A-Za-z0-9_].*)?$")
      continue()
    endif()
    string(STRIP "${CMAKE_MATCH_2}" operand)
    # Where it stands, for the message.
    string(FIND "${content}" "${directive}" offset)
    string(SUBSTRING "${content}" 0 ${offset} before)
    string(REGEX MATCHALL "\n|@QV_JOINED@" breaks "${before}")
    list(LENGTH breaks n)
    if(directive MATCHES "^\n")
      math(EXPR n "${n} + 2")
    else()
      math(EXPR n "${n} + 1")
    endif()

    set(target "")
    if(operand MATCHES "^<([^>]*)>")
      set(how ANGLED)
      set(header "${CMAKE_MATCH_1}")
      set(shown "${CMAKE_MATCH_0}")
      resolve_include("${rel}" "${header}" FALSE target)
    elseif(operand MATCHES "^\"([^\"]*)\"")
      set(how QUOTED)
      set(header "${CMAKE_MATCH_1}")
      set(shown "${CMAKE_MATCH_0}")
      resolve_include("${rel}" "${header}" TRUE target)
    else()
      set(how NONE)
      set(shown "${operand}")
    endif()
    if(NOT how STREQUAL "NONE" AND target STREQUAL "" AND NOT DEFINED "windows_header_${rel}"
       AND NOT header MATCHES "(^|/)\\.\\.(/|$)")
      is_windows_header("${header}" windows)
      if(windows)
        set("windows_header_${rel}" "${shown}")
      endif()
    endif()
    list(APPEND includes "${n}@QV@${how}@QV@${shown}@QV@${target}")
  endforeach()
  set("includes_${rel}" "${includes}")
endforeach()

set(places_seen "")
foreach(rel IN LISTS sources)
  layer_of(${rel} lib)
  set(top FALSE)
  if(lib IN_LIST top_layers OR lib STREQUAL "")
    set(top TRUE)
  elseif(NOT DEFINED allowed_${lib})
    refuse("${rel}: the library \"${lib}\" has no place in the layer order (cmake/CheckLayers.cmake)")
    continue()
  else()
    set(allowed ${allowed_${lib}})
    if(rel MATCHES "_test\\.cpp$|_test_support\\.h$|_test_root\\.h$")
      list(APPEND allowed ${test_extras})
    endif()
    string(REPLACE ";" ", " allowed_text "${allowed}")
  endif()
  set(windows_place FALSE)
  foreach(place IN LISTS windows_places)
    if(rel MATCHES "${place}")
      set(windows_place TRUE)
      list(APPEND places_seen "${place}")
    endif()
  endforeach()

  foreach(record IN LISTS "includes_${rel}")
    string(REGEX MATCH "^([0-9]+)@QV@([A-Z]+)@QV@(.*)@QV@(.*)$" record "${record}")
    set(where "${rel}:${CMAKE_MATCH_1}")
    set(how "${CMAKE_MATCH_2}")
    set(shown "${CMAKE_MATCH_3}")
    set(target "${CMAKE_MATCH_4}")
    if(how STREQUAL "NONE")
      refuse("${where}: includes ${shown}, which names no header in quotes or angle brackets, the only ones the check can follow")
      continue()
    endif()
    string(REGEX REPLACE "^.(.*).$" "\\1" header "${shown}")
    if(target STREQUAL "")
      # The compiler finds no file of ours under the name: a system header.
      if(header MATCHES "(^|/)\\.\\.(/|$)")
        refuse("${where}: includes ${shown}, which climbs with \"..\" and reaches no header of ours")
        continue()
      endif()
      is_windows_header("${header}" windows)
      if(windows AND NOT windows_place)
        refuse("${where}: includes ${shown}, a Windows header (no C or C++ standard, POSIX, googletest, zlib or "
          "OpenSSL header), which only src/platform/win32 and the Windows programs of windows_places "
          "(cmake/CheckLayers.cmake) may include")
      endif()
      continue()
    endif()

    spelling_of("${target}" spelling)
    layer_of("${target}" folder)
    if(how STREQUAL "ANGLED")
      refuse("${where}: includes ${shown}, a header of ours: include it in quotes as \"${spelling}\"")
    endif()
    if(header MATCHES "(^|/)\\.\\.(/|$)")
      refuse("${where}: includes ${shown}, which climbs with \"..\": write it from the include root as \"${spelling}\"")
    endif()
    # A header of ours that includes a Windows header brings it along: outside the
    # Windows places, only headers free of them.
    if(how STREQUAL "QUOTED" AND NOT windows_place AND DEFINED "windows_header_${target}")
      refuse("${where}: includes ${shown}, which includes ${windows_header_${target}}, a Windows header that "
        "only src/platform/win32 and the Windows programs of windows_places (cmake/CheckLayers.cmake) may "
        "include, directly or through a header of ours")
    endif()
    if(top OR folder STREQUAL "" OR folder IN_LIST allowed)
      continue()
    endif()
    if(header STREQUAL spelling)
      refuse("${where}: includes ${shown}, but ${lib} may include only: ${allowed_text}")
    else()
      refuse("${where}: includes ${shown} (${target}), but ${lib} may include only: ${allowed_text}")
    endif()
  endforeach()
endforeach()

foreach(place IN LISTS windows_places)
  if(NOT place IN_LIST places_seen)
    refuse("cmake/CheckLayers.cmake: the place \"${place}\" of windows_places names no file")
  endif()
endforeach()

foreach(problem IN LISTS problems)
  message(SEND_ERROR "${problem}")
endforeach()
list(LENGTH problems violations)
if(violations GREATER 0)
  message(FATAL_ERROR "${violations} include(s) against the layer order")
endif()
list(LENGTH sources count)
message(STATUS "layer order kept by ${count} files")
