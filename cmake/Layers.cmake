# One library per folder of src/, static unless PANDRIVEL_SHARED_LAYERS. Sources are picked up from the folder (and the
# subfolders given by SUBDIRS), so adding a file needs no edit here. A layer with no
# sources yet makes no target; those that link it get its own links instead.
function(resolve_links out)
  set(result)
  foreach(dep IN LISTS ARGN)
    if(TARGET ${dep} OR dep MATCHES "::")
      list(APPEND result ${dep})
    else()
      get_property(inner GLOBAL PROPERTY PANDRIVEL_LINKS_${dep})
      resolve_links(sub ${inner})
      list(APPEND result ${sub})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Compiles a target's sources in batches: each batch is one generated file including up to
# sixteen sources by their path under the source root, so it reads the same in every clone and
# the compiler cache hits from another folder. A batch instantiates the shared Qt, ORM and test
# templates once instead of once per source, which is most of a cold build. A source holding
# its own moc output, given definitions of its own or marked SKIP_UNITY_BUILD_INCLUSION is
# compiled alone.
function(pandrivel_unity target)
  get_target_property(sources ${target} SOURCES)
  set(lote)
  set(n 0)
  set(gerados)
  list(SORT sources)
  foreach(fonte IN LISTS sources)
    if(NOT fonte MATCHES "\\.cpp$")
      continue()
    endif()
    file(STRINGS ${fonte} moc REGEX "^#include \".*\\.moc\"")
    get_source_file_property(definicoes ${fonte} COMPILE_DEFINITIONS)
    get_source_file_property(sozinho ${fonte} SKIP_UNITY_BUILD_INCLUSION)
    if(moc OR definicoes OR sozinho)
      continue()
    endif()
    file(RELATIVE_PATH relativo ${PROJECT_SOURCE_DIR} ${fonte})
    string(APPEND lote "#include \"${relativo}\"\n")
    set_source_files_properties(${fonte} PROPERTIES HEADER_FILE_ONLY ON)
    math(EXPR n "${n} + 1")
    math(EXPR resto "${n} % 16")
    if(resto EQUAL 0)
      list(LENGTH gerados i)
      set(saida ${CMAKE_CURRENT_BINARY_DIR}/lotes/${target}_${i}.cpp)
      file(CONFIGURE OUTPUT ${saida} CONTENT "${lote}" @ONLY)
      list(APPEND gerados ${saida})
      set(lote)
    endif()
  endforeach()
  if(lote)
    list(LENGTH gerados i)
    set(saida ${CMAKE_CURRENT_BINARY_DIR}/lotes/${target}_${i}.cpp)
    file(CONFIGURE OUTPUT ${saida} CONTENT "${lote}" @ONLY)
    list(APPEND gerados ${saida})
  endif()
  target_sources(${target} PRIVATE ${gerados})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

function(add_layer name)
  cmake_parse_arguments(ARG "" "DIR" "SUBDIRS;LINKS" ${ARGN})
  list(FIND LAYERS ${name} self)
  if(self EQUAL -1)
    message(FATAL_ERROR "${name} is not in LAYERS")
  endif()
  foreach(dep IN LISTS ARG_LINKS)
    list(FIND LAYERS ${dep} at)
    if((NOT at EQUAL -1 AND at GREATER_EQUAL self) OR (at EQUAL -1 AND NOT dep MATCHES "::"))
      message(FATAL_ERROR "${name} may not link ${dep}: it is not below ${name}")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY PANDRIVEL_LINKS_${name} ${ARG_LINKS})

  set(globs "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.h" "${ARG_DIR}/*.qrc")
  foreach(sub IN LISTS ARG_SUBDIRS)
    list(APPEND globs "${ARG_DIR}/${sub}/*.cpp" "${ARG_DIR}/${sub}/*.h" "${ARG_DIR}/${sub}/*.qrc")
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  if(NOT sources)
    return()
  endif()
  add_library(${name} ${PANDRIVEL_LAYER_KIND} ${sources})
  target_include_directories(${name} PUBLIC ${ARG_DIR})
  resolve_links(links ${ARG_LINKS})
  target_link_libraries(${name} PUBLIC ${links})
  pandrivel_unity(${name})
  set_property(GLOBAL APPEND PROPERTY PANDRIVEL_LAYER_TARGETS ${name})
endfunction()

# The shards of a test program and the cost of each, from its measured cost
# (PANDRIVEL_CUSTO_<program>, seconds of processor time for the whole program): ctest starts the
# dearest tests first, so the long ones do not end the run alone on one core while the other
# idles. Without a measured cost, PANDRIVEL_TEST_SHARDS shards of PANDRIVEL_TEST_SHARD_COST each.
function(pandrivel_fatias programa saida_fatias saida_custo)
  set(fatias ${PANDRIVEL_TEST_SHARDS})
  set(custo ${PANDRIVEL_TEST_SHARD_COST})
  if(DEFINED PANDRIVEL_CUSTO_${programa})
    set(total ${PANDRIVEL_CUSTO_${programa}})
    math(EXPR fatias "(${total} + ${PANDRIVEL_TEST_SHARD_COST} - 1) / ${PANDRIVEL_TEST_SHARD_COST}")
    if(fatias LESS 1)
      set(fatias 1)
    elseif(fatias GREATER PANDRIVEL_TEST_SHARDS)
      set(fatias ${PANDRIVEL_TEST_SHARDS})
    endif()
    math(EXPR custo "${total} / ${fatias}")
  endif()
  set(${saida_fatias} ${fatias} PARENT_SCOPE)
  set(${saida_custo} ${custo} PARENT_SCOPE)
endfunction()

# tests/<layer>/<label>/*.cpp becomes the program test_<layer>_<label>, its tests labelled <label>;
# tests/<layer>/display/*.cpp, the program test_<layer>_display on the test displays, labelled gui.
function(add_layer_tests layer)
  if(NOT TARGET ${layer})
    return()
  endif()
  foreach(label unit db gui net display)
    file(GLOB sources CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/${layer}/${label}/*.cpp"
         "${CMAKE_CURRENT_SOURCE_DIR}/${layer}/${label}/*.h"
         "${CMAKE_CURRENT_SOURCE_DIR}/${layer}/${label}/*.qrc")
    if(NOT sources)
      continue()
    endif()
    set(target test_${layer}_${label})
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${layer} testsupport)
    target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/${layer}")
    pandrivel_unity(${target})
    if(label STREQUAL "display")
      # One process on a test display, never beside another program there (windows of two
      # would overlap): labelled gui, run alone among the display programs of that display.
      target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/display/MainNaTela.cpp)
      target_link_libraries(${target} PRIVATE testsupport_display)
      # Once on each test display: under openbox and under icewm.
      add_test(NAME ${target} COMMAND ${target})
      set_tests_properties(${target} PROPERTIES LABELS gui RESOURCE_LOCK display_openbox
        ENVIRONMENT "PANDRIVEL_TEST_LABEL=gui;GTEST_BRIEF=1;GTEST_COLOR=no")
      add_test(NAME ${target}_icewm COMMAND ${target})
      set_tests_properties(${target}_icewm PROPERTIES LABELS gui RESOURCE_LOCK display_icewm
        ENVIRONMENT "PANDRIVEL_TEST_LABEL=gui;PANDRIVEL_TEST_GERENCIADOR=icewm;GTEST_BRIEF=1;GTEST_COLOR=no")
      if(DEFINED PANDRIVEL_CUSTO_${target})
        set_tests_properties(${target} ${target}_icewm PROPERTIES COST ${PANDRIVEL_CUSTO_${target}})
      endif()
      continue()
    endif()
    # A few processes per program, not one per case: GoogleTest's own sharding splits the
    # cases, and each shard is a process of its own (its own throwaway databases). A program of
    # known cost (tests/CustoTestes.cmake) gets a shard per PANDRIVEL_TEST_SHARD_COST seconds of
    # it, at most PANDRIVEL_TEST_SHARDS, so a cheap program starts one process, not one per core.
    pandrivel_fatias(${target} fatias custo)
    foreach(shard RANGE 1 ${fatias})
      math(EXPR index "${shard} - 1")
      add_test(NAME ${target}/${shard} COMMAND ${target})
      set_tests_properties(${target}/${shard} PROPERTIES
        LABELS ${label}
        ENVIRONMENT "PANDRIVEL_TEST_LABEL=${label};GTEST_TOTAL_SHARDS=${fatias};GTEST_SHARD_INDEX=${index};GTEST_BRIEF=1;GTEST_COLOR=no"
        COST ${custo})
    endforeach()
  endforeach()
endfunction()
