# Helpers shared by the folders' CMakeLists.

# velmora_add_folders([<folder>...]): adds each named subfolder, or every
# subfolder in name order when none is named, that has a CMakeLists.txt: a
# part still being written may not have one yet.
function(velmora_add_folders)
  set(folders ${ARGN})
  if(NOT folders)
    file(GLOB folders LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  endif()
  foreach(folder ${folders})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      add_subdirectory(${folder})
    endif()
  endforeach()
endfunction()

# velmora_module(<name> SOURCES ... LIBS ...): a loadable module staged into
# the app folder as <name>.so, exporting only its factory.
function(velmora_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${M_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so"
                        LIBRARY_OUTPUT_DIRECTORY ${VELMORA_APP_DIR})
  target_link_libraries(${name} PRIVATE ${M_LIBS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)
  install(TARGETS ${name} LIBRARY DESTINATION .)
endfunction()

# velmora_test(<name> LABEL <label> SOURCES ... LIBS ...): a GoogleTest program
# registered with ctest under <label>. Tests find the staged app folder through
# VELMORA_APP_DIR and the build tree through VELMORA_BUILD_DIR.
function(velmora_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  # Test code gains nothing from heavy optimisation and compiles much faster without it.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O1>)
  target_compile_definitions(${name} PRIVATE
    VELMORA_APP_DIR="${VELMORA_APP_DIR}"
    VELMORA_BUILD_DIR="${CMAKE_BINARY_DIR}"
    VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  include(GoogleTest)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # Test names come from the name generators of the parameterised tests, never
  # from the printed parameter values (raw bytes, heap addresses).
  # Rows instantiated under the prefix "Fixups" carry a second label, so that
  # that set of mends can run on its own; every test is registered once. The
  # second label is added by a script of our own, since a list of labels does
  # not survive gtest_discover_tests' properties.
  gtest_discover_tests(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
                       DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER "*-Fixups/*")
  gtest_discover_tests(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
                       DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER "Fixups/*" TEST_LIST ${name}_fixups)
  set(labels_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_fixups_labels.cmake)
  file(WRITE ${labels_script}
       "foreach(test IN LISTS ${name}_fixups)\n"
       "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${T_LABEL};fixups\")\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_script})
endfunction()
