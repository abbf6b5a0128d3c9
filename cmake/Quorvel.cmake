# quorvel_add_test(NAME name SOURCES a.cpp ... LIBS lib ... [ENV VAR=value ...]
#                  [LAUNCHER cmd args...] [TIMEOUT seconds] [LABELS label ...] [WEB_ENGINE])
# A Qt Test executable run by CTest headless (offscreen platform) in a data folder of its own:
# scripts/test-data-folder.sh empties build/<preset>/test-data/<name> before each run and points
# QUORVEL_DATA_DIR and the XDG data, config and cache folders into it, so that no test reads or
# writes the user's real ones. The folder is left after the run, to look at when a test fails.
# Every test links the shared helpers of tests/support (quorvel_test_support).
# LAUNCHER runs the test through a command (e.g. scripts/secret-store-session.sh).
# LABELS: `slow` marks a test that takes long; the default test preset leaves those out and the
# ci preset runs them (see README).
# WEB_ENGINE: the test runs QtWebEngine. Under the sanitizers (QUORVEL_SANITIZE) AddressSanitizer's
# new/delete size check is off for such a test: the engine's own library frees some objects with
# another size than it made them with, and no suppression file reaches that check. Every other
# test keeps it, and our code runs under it there.
function(quorvel_add_test)
  cmake_parse_arguments(T "WEB_ENGINE" "NAME;TIMEOUT" "SOURCES;LIBS;ENV;LAUNCHER;LABELS" ${ARGN})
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
  if(T_WEB_ENGINE)
    quorvel_sanitizer_environment(sanitizers WEB_ENGINE)
  else()
    quorvel_sanitizer_environment(sanitizers)
  endif()
  set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT ${sanitizers})
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# quorvel_sanitizer_environment(<variable> [WEB_ENGINE])
# Sets <variable> to the environment a test runs with under the sanitizers (QUORVEL_SANITIZE;
# empty otherwise): their options, and the suppressions of sanitizers/lsan.supp. For a test added
# with add_test rather than quorvel_add_test; WEB_ENGINE as there.
function(quorvel_sanitizer_environment variable)
  cmake_parse_arguments(S "WEB_ENGINE" "" "" ${ARGN})
  set(environment "")
  if(QUORVEL_SANITIZE)
    set(asan_options "detect_leaks=1")
    if(S_WEB_ENGINE)
      string(APPEND asan_options ":new_delete_type_mismatch=0")
    endif()
    set(environment
      "ASAN_OPTIONS=${asan_options}"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/sanitizers/lsan.supp:print_suppressions=0"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  set(${variable} "${environment}" PARENT_SCOPE)
endfunction()
