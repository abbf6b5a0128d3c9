# quorvel_add_test(NAME name SOURCES a.cpp ... LIBS lib ... [ENV VAR=value ...]
#                  [LAUNCHER cmd args...] [TIMEOUT seconds] [LABELS label ...])
# A Qt Test executable run by CTest headless (offscreen platform) in a data folder of its own:
# scripts/test-data-folder.sh empties build/<preset>/test-data/<name> before each run and points
# QUORVEL_DATA_DIR and the XDG data, config and cache folders into it, so that no test reads or
# writes the user's real ones. The folder is left after the run, to look at when a test fails.
# Every test links the shared helpers of tests/support (quorvel_test_support).
# LAUNCHER runs the test through a command (e.g. scripts/secret-store-session.sh).
# LABELS: `slow` marks a test that takes long; the default test preset leaves those out and the
# ci preset runs them (see README).
function(quorvel_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;ENV;LAUNCHER;LABELS" ${ARGN})
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES AUTOMOC ON)
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test quorvel_test_support ${T_LIBS})
  add_test(NAME ${T_NAME}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/test-data-folder.sh ${CMAKE_BINARY_DIR}/test-data/${T_NAME}
            ${T_LAUNCHER} $<TARGET_FILE:${T_NAME}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu;LANG=C.UTF-8;${T_ENV}")
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
