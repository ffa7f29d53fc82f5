# Build-time helpers shared by every folder: finding the project's targets and precompiling
# the heavy headers they all include.

# qm_targets_in(<directory> <out>): the project's own targets defined in <directory> and below.
function(qm_targets_in directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    qm_targets_in(${subdirectory} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# qm_linked(<target> <out>): every library whose headers <target> sees: those it links and those
# its libraries pass on to it (Qt's and GoogleTest's target names suffice).
function(qm_linked target out)
  set(seen "")
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    # Imported targets are visible only in the folder that found them: their names suffice.
    list(APPEND seen ${current})
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(imported ${current} IMPORTED)
    get_target_property(type ${current} TYPE)
    set(links "")
    if(current STREQUAL target AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    if(NOT imported)
      get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
      if(interface)
        list(APPEND links ${interface})
      endif()
    endif()
    foreach(link ${links})
      if(NOT link MATCHES "^\\$<" AND NOT link IN_LIST seen)
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# qm_precompile_headers(<targets...>): every C++ target of at least four source files compiles
# the standard library, JSON, GoogleTest, Qt and OpenCV headers it uses once, in a precompiled
# header, instead of once per source file. A target sees only the headers of libraries it
# links, so no source meets a header (Qt's keywords, say) it would not have included anyway.
# Off unless asked for: measured on this project, a cold build spends about a fifth less
# compiling the files of a target with it, but each target compiles its header once more, a
# build folder cannot share those files through ccache with another, and turning it on
# rebuilds every such target once.
option(QM_PRECOMPILED_HEADERS "Precompile the heavy headers of targets with several source files" OFF)
function(qm_precompile_headers)
  if(NOT QM_PRECOMPILED_HEADERS)
    return()
  endif()
  foreach(target ${ARGN})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS 4)
      continue()
    endif()
    qm_linked(${target} linked)
    set(headers <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <mutex>
                <optional> <set> <string> <thread> <vector>)
    if(nlohmann_json::nlohmann_json IN_LIST linked)
      list(APPEND headers <nlohmann/json.hpp>)
    endif()
    if(GTest::gtest IN_LIST linked OR GTest::GTest IN_LIST linked)
      list(APPEND headers <gtest/gtest.h>)
    endif()
    if(GTest::gmock IN_LIST linked)
      list(APPEND headers <gmock/gmock.h>)
    endif()
    if(Qt6::Core IN_LIST linked OR Qt6::Gui IN_LIST linked OR Qt6::Widgets IN_LIST linked)
      # Sources that never included Qt meet its headers now, and with them its lower-case
      # keywords: a name "slots", "signals" or "emit" does not compile in these targets.
      list(APPEND headers <QString> <QObject>)
    endif()
    if(Qt6::Gui IN_LIST linked OR Qt6::Widgets IN_LIST linked)
      list(APPEND headers <QImage> <QPainter> <QGuiApplication>)
    endif()
    if(Qt6::Widgets IN_LIST linked)
      list(APPEND headers <QApplication> <QWidget> <QLabel> <QPushButton>)
    endif()
    if(opencv_core IN_LIST linked)
      list(APPEND headers <opencv2/core.hpp>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
    # ccache caches a file compiled with a precompiled header only when it sees which one.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
  endforeach()
endfunction()

# qm_use_fast_linker(): links with lld when the compiler can use it. Linking the test programs is
# a good part of a build on few cores, and lld does it several times faster than the default
# linker. QM_LINKER=default keeps the compiler's own.
include(CheckLinkerFlag)
set(QM_LINKER lld CACHE STRING "Linker the compiler is told to use: lld, or default for its own")
function(qm_use_fast_linker)
  if(QM_LINKER STREQUAL "default")
    return()
  endif()
  check_linker_flag(CXX -fuse-ld=${QM_LINKER} QM_HAVE_LINKER_${QM_LINKER})
  if(QM_HAVE_LINKER_${QM_LINKER})
    add_link_options(-fuse-ld=${QM_LINKER})
  else()
    message(STATUS "ld.${QM_LINKER} not found: linking with the compiler's default linker")
  endif()
endfunction()
